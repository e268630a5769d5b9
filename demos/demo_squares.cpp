// demo_squares: a row of filled rectangles along one period of a sine
// wave, their spectrum colours marching one square per frame, under a
// caption in four colours.  Every frame re-opens the plot; the drawing
// goes to the off-screen buffer when the user keeps double buffering.
#include <array>
#include <cmath>
#include <string_view>

#include "libPlt.h"

namespace {

using Answer = std::array<char, 4>;

std::string_view text_of(const Answer& a) { return std::string_view(a.data(), a.size()); }

bool is_lone(const Answer& a, char lower, char upper) {
  const std::string_view t = text_of(a);
  return (t[0] == lower || t[0] == upper) && t.substr(1) == "   ";
}

// The dialogue; false when the input ends or the colour answer is not an
// integer, which ends the program.
bool ask_settings(bool& double_buffer, int& n) {
  CONSOLE_WRITE(" ");
  CONSOLE_WRITE("SQUARES Plot test");
  CONSOLE_WRITE(" You may just <cr> for each question to take defaults");
  CONSOLE_WRITE(" ");
  CONSOLE_WRITE(" Double buffer? (Y/n)");
  Answer answer;
  if (!CONSOLE_READ(answer)) return false;
  // Only a lone n turns it off: "no" keeps double buffering.
  double_buffer = !is_lone(answer, 'n', 'N');

  PLINITIALIZE();
  CONSOLE_WRITE(" Enter # colors (0 or 1 gives no colors)");
  // Read from the answer's first 4 characters; blank gives 64.
  if (!CONSOLE_READ_INT(4, 64, n)) return false;
  if (n <= 1) n = 0;
  COLORSPECTRUMHUES(n, "MBCGYR");
  // The squares use the colours the spectrum really has: a count the table
  // cannot hold builds none (after its message), and the run then shows the
  // caption alone instead of a NEWCOLOR error for every square of every frame.
  if (n > 0) GETNUMSPECTRUM(n);
  return true;
}

void draw_rectangles(int k, int n) {
  static const float outline_x[5] = {0.0f, 0.5f, 0.5f, 0.0f, 0.0f};
  static const float outline_y[5] = {0.0f, 0.0f, 0.3f, 0.3f, 0.0f};
  const int npts = 5;
  for (int j = 0; j < n; ++j) {
    NEWCOLOR(-(((k - 1 + j) % n) + 1));
    // A single square (n of 1) would divide 0 by 0: it stands at t = 0.
    const float t = n > 1 ? static_cast<float>(j) / static_cast<float>(n - 1) : 0.0f;
    const float dx = 9.0f * t;
    const float dy = 3.0f * std::sin(6.2832f * t);
    float x[5], y[5];
    for (int i = 0; i < npts; ++i) {
      x[i] = outline_x[i] + dx;
      y[i] = outline_y[i] + 4.0f + dy;
    }
    POLYLINE(x, y, npts, 1);
  }
}

void draw_caption() {
  const float size = 0.02f * 10.0f;
  NEWCOLORNAME("green");
  PLCHAR(0.0f, 0.0f, size, "Test ", 0.0f, 5);
  NEWCOLORRGB(0, 0, 255);
  PLCHAR(999.0f, 999.0f, size, "of ", 0.0f, 3);
  NEWCOLORNAME("yellow");
  PLCHAR(999.0f, 999.0f, size, "Color ", 0.0f, 6);
  NEWCOLORNAME("red");
  PLCHAR(999.0f, 999.0f, size, "Fill", 0.0f, 4);
}

void draw_frame(int k, int n, bool double_buffer) {
  PLOPEN(0.7f, 0, 1);
  if (double_buffer) DRAWTOBUFFER();
  PLOT(0.5f, 0.5f, -3);
  draw_rectangles(k, n);
  draw_caption();
  PLFLUSH();
}

// One run: 2n + 1 frames.  True when the user asks for another run.
bool run_animation(int n, bool double_buffer) {
  for (int k = 1; k <= 2 * n + 1; ++k) draw_frame(k, n, double_buffer);
  CONSOLE_WRITE("Hit return to end test, R to recycle");
  Answer answer;
  if (!CONSOLE_READ(answer)) return false;
  return is_lone(answer, 'r', 'R');
}

}  // namespace

namespace {

// demo_squares --help (or -h): what the program does and asks, and no more.
constexpr std::string_view Usage[] = {
    "Usage: demo_squares [--help]",
    "",
    "Animates a row of filled squares along one period of a sine wave, their",
    "spectrum colours marching one square per frame.  It asks, an empty line",
    "taking the default each time: double buffering (Y/n), then the number of",
    "colours (0 or 1 for none); at the end \"Hit return to end test, R to",
    "recycle\".",
    "",
    "KESTREL_BACKGROUND=white draws black on a white window; KESTREL_OUTPUT=fig.pdf",
    "(or .ps, .svg, .png, comma-separated) draws every frame into those files too.",
};

bool help_asked(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (help_asked(argc, argv)) {
    for (std::string_view line : Usage) CONSOLE_RECORD(line);
    return 0;
  }
  bool double_buffer = true;
  int n = 64;
  if (ask_settings(double_buffer, n)) {
    while (run_animation(n, double_buffer)) {
    }
  }
  PLCLOSE();
  return 0;
}
