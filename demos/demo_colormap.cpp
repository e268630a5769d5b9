// demo_colormap: a colour triangle made of small filled triangles whose
// colours mix red (lower left), green (top) and blue (lower right) by
// position, at a saturation the user chooses; each click in the window
// reports the red, green and blue values at the point.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "libPlt.h"

namespace {

// The big triangle of one pass, in user coordinates.
struct Triangle {
  float s;       // saturation / 100: half the side
  float x1, y1;  // red corner
  float x2, y2;  // green corner
  float x3, y3;  // blue corner
  float d;       // 2S * sqrt(3): twice the area, so the weights add up to S
};

const float kSqrt3 = std::sqrt(3.0f);

Triangle triangle_for(int isat) {
  Triangle t;
  t.s = static_cast<float>(isat) / 100.0f;
  t.x1 = -t.s;
  t.y1 = -t.s / kSqrt3;
  t.x2 = 0.0f;
  t.y2 = 2.0f * t.s / kSqrt3;
  t.x3 = t.s;
  t.y3 = -t.s / kSqrt3;
  t.d = 2.0f * t.s * kSqrt3;
  return t;
}

// Truncation toward zero of w * 256, formed in double; a value outside the
// integer range (a point far off the page) is held at its limit.
int colour_part(float w) {
  const double v = static_cast<double>(w) * 256.0;
  if (!(v > -2147483648.0)) return -2147483647 - 1;
  if (!(v < 2147483648.0)) return 2147483647;
  return static_cast<int>(v);
}

void colour_at(const Triangle& t, float x, float y, int& red, int& green, int& blue) {
  const float w1 = ((t.x2 - t.x3) * (y - t.y3) - (t.y2 - t.y3) * (x - t.x3)) / t.d;
  const float w2 = ((t.x3 - t.x1) * (y - t.y1) - (t.y3 - t.y1) * (x - t.x1)) / t.d;
  const float w3 = ((t.x1 - t.x2) * (y - t.y2) - (t.y1 - t.y2) * (x - t.x2)) / t.d;
  red = colour_part(w1);
  green = colour_part(w2);
  blue = colour_part(w3);
}

// Rows of small triangles for a saturation already limited to 1..299.
int rows_for(int isat) {
  if (isat <= 100) return 10;
  if (isat <= 200) return isat * 10 / 100;
  return 2000 / (300 - isat) + 1;
}

}  // namespace

// True exactly when all three parts lie in 0 to 255.
bool LOK(const int& red, const int& green, const int& blue) {
  return red >= 0 && red <= 255 && green >= 0 && green <= 255 && blue >= 0 && blue <= 255;
}

namespace {

// Selects the colour at (cx, cy) and fills the triangle p0-p1-p2 with it,
// unless LOK rejects the colour.
void fill_if_ok(const Triangle& t, float cx, float cy, const float px[3], const float py[3]) {
  int red, green, blue;
  colour_at(t, cx, cy, red, green, blue);
  if (!LOK(red, green, blue)) return;
  NEWCOLORRGB(red, green, blue);
  const float x[4] = {px[0], px[1], px[2], px[0]};
  const float y[4] = {py[0], py[1], py[2], py[0]};
  POLYLINE(x, y, 4, 1);
}

void draw_triangle(const Triangle& t, int nrow) {
  const float dx = 2.0f * t.s / static_cast<float>(nrow);
  const float dy = t.s * kSqrt3 / static_cast<float>(nrow);
  for (int r = 0; r < nrow; ++r) {
    const float y = -t.s / kSqrt3 + static_cast<float>(r) * dy;
    for (int i = 0; i < nrow - r; ++i) {
      const float x = -t.s + (static_cast<float>(i) + static_cast<float>(r) / 2.0f) * dx;
      const float ux[3] = {x, x + dx, x + dx / 2.0f};
      const float uy[3] = {y, y, y + dy};
      fill_if_ok(t, x + dx / 2.0f, y + dy / 3.0f, ux, uy);
      if (i == nrow - r - 1) continue;
      const float vx[3] = {x + dx, x + 1.5f * dx, x + dx / 2.0f};
      const float vy[3] = {y, y + dy, y + dy};
      fill_if_ok(t, x + dx, y + 2.0f * dy / 3.0f, vx, vy);
    }
  }
}

// The saturation question; false when the input ends or is not an integer.
bool ask_saturation(int& isat) {
  CONSOLE_RECORD("");
  CONSOLE_PROMPT(" Enter % saturation (0..300) : ");
  std::array<char, 80> line;
  if (!CONSOLE_READ(line)) return false;
  int v = 0;
  if (READ_INTS(std::string_view(line.data(), line.size()), &v, 1) != 0) {
    CONSOLE_WRITE("demo_colormap: the saturation must be a whole number; ending");
    return false;
  }
  isat = v;
  return true;
}

// " R G B  = ", then each part in 4 columns, separated by commas.
void report_colour(int red, int green, int blue) {
  std::array<char, 24> rec;
  const std::string_view head = " R G B  = ";
  std::copy(head.begin(), head.end(), rec.begin());
  const int parts[3] = {red, green, blue};
  for (int i = 0; i < 3; ++i) {
    char* field = rec.data() + head.size() + 5 * i;
    FIELD_I(parts[i], std::span<char>(field, 4));
    if (i < 2) field[4] = ',';
  }
  CONSOLE_RECORD(std::string_view(rec.data(), rec.size()));
}

// Reports clicks until one falls where a part lies outside 0..255.
void click_loop(const Triangle& t) {
  for (;;) {
    float x = 0.0f, y = 0.0f;
    char key = ' ';
    GETCURSORXY(x, y, key);
    int red, green, blue;
    colour_at(t, x, y, red, green, blue);
    report_colour(red, green, blue);
    if (!LOK(red, green, blue)) return;
  }
}

void run_pass(int isat) {
  isat = std::min(std::max(isat, 1), 299);
  const Triangle t = triangle_for(isat);
  const int nrow = rows_for(isat);
  // The defaults again: this drops the colours the last pass added.
  COLORMAPDEFAULT();
  PLOPEN(0.8f, 0, 1);
  PLOT(5.5f, 4.25f, -3);
  NEWFACTOR(3.0f);
  draw_triangle(t, nrow);
  PLFLUSH();
  CONSOLE_WRITE("Click on colors...");
  click_loop(t);
}

}  // namespace

namespace {

// demo_colormap --help (or -h): what the program does and asks, and no more.
constexpr std::string_view Usage[] = {
    "Usage: demo_colormap [--help]",
    "",
    "Draws a colour triangle mixing red (lower left), green (top) and blue",
    "(lower right) at the saturation you give (\" Enter % saturation (0..300) : \";",
    "0 ends).  Each click in the window writes the red, green and blue values",
    "at its point; a click outside the triangle (a value beyond 0..255) ends",
    "the pass, and the saturation is asked again.",
    "",
    "KESTREL_BACKGROUND=white draws black on a white window; KESTREL_OUTPUT=fig.pdf",
    "(or .ps, .svg, .png, comma-separated) draws every page into those files too.",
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
  PLINITIALIZE();
  int isat = 0;
  while (ask_saturation(isat) && isat != 0) run_pass(isat);
  PLOT(0.0f, 0.0f, 999);
  return 0;
}
