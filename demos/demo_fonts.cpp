// demo_fonts: four test pages, one per stroke-text routine (PLCHAR, PLSLAN,
// PLMATH, PLSYMB), each a table of the 256 character codes with the glyph
// or marker symbol drawn for each, coloured through a spectrum.  Optionally
// a PostScript copy, into the default file, numbered files or a file the
// user names (written through unit lunps).
#include <array>
#include <string>
#include <string_view>

#include "libPlt.h"

namespace {

// One answer read from the first 4 characters of its line: blank takes the
// default.  False when the input has ended or the answer is not an integer.
bool ask_int(int& value, int fallback) { return CONSOLE_READ_INT(4, fallback, value); }

bool open_external_file(int unit) {
  CONSOLE_WRITE("Enter file name for PSFILE");
  std::array<char, 80> name;
  if (!CONSOLE_READ(name)) return false;
  const std::string_view text(name.data(), name.size());
  if (UNIT_OPEN_TEXT(unit, text)) return true;
  std::string rec = "demo_fonts: cannot open the PostScript file ";
  const size_t end = text.find_last_not_of(' ');
  rec += text.substr(0, end == std::string_view::npos ? 0 : end + 1);
  CONSOLE_WRITE(rec);
  return false;
}

// The dialogue; false when it must end the program.
bool ask_settings(int& idev, int& lunps, int& ncolors) {
  CONSOLE_WRITE(" ");
  CONSOLE_WRITE("Font plot test");
  CONSOLE_WRITE(" You may just <cr> for each question to take defaults");
  CONSOLE_WRITE(" ");
  CONSOLE_WRITE(" Enter -1 for no PS, 0 for B&W PS, 1 for color PS");
  int mode;
  if (!ask_int(mode, -1)) return false;
  idev = mode < 0 ? 1 : (mode == 0 ? 3 : 5);

  CONSOLE_WRITE(" ");
  CONSOLE_WRITE(" Enter  0 for default  PSfile");
  CONSOLE_WRITE("      #>0 for external PSfile on unit #");
  CONSOLE_WRITE(" Enter -1 for separate PSfiles");
  if (!ask_int(lunps, 0)) return false;
  if (lunps > 0 && !open_external_file(lunps)) return false;

  PLINITIALIZE();
  CONSOLE_WRITE(" Enter # colors (0 or 1 gives no colors)");
  if (!ask_int(ncolors, 32)) return false;
  if (ncolors < 1) ncolors = 1;
  COLORSPECTRUMHUES(ncolors, "MBCGYR");
  return true;
}

// The glyph (or symbol) of code k in the font of this page.
void draw_cell_glyph(int font, float x, float y, int k) {
  const float size = 0.02f;
  const float angle = 0.0f;
  const int one = 1;
  const char c = static_cast<char>(k);
  const std::string_view text(&c, 1);
  switch (font) {
    case 1: PLCHAR(x, y, size, text, angle, one); break;
    case 2: PLSLAN(x, y, size, text, angle, one); break;
    case 3: PLMATH(x, y, size, text, angle, one); break;
    default: PLSYMB(x, y, size, k, angle, 0); break;
  }
}

void draw_page(int font, int ncolors) {
  for (int j = 0; j < 8; ++j) {
    for (int i = 0; i < 32; ++i) {
      const int k = 32 * j + i;
      const float x = 0.2f * static_cast<float>(j);
      const float y = static_cast<float>(36 - i) * 0.04f;
      if (ncolors > 1) NEWCOLOR(-(k % ncolors + 1));
      PLNUMB(x, y - 0.01f, 0.02f, static_cast<float>(k), 0.0f, -1);
      draw_cell_glyph(font, x + 0.08f, y, k);
    }
  }
  static const char* const names[4] = {"PLCHAR ", "PLSLAN ", "PLMATH ", "PLSYMB "};
  NEWCOLORNAME("blue");
  PLCHAR(0.0f, 0.0f, 0.04f, "Kestrel ", 0.0f, 8);
  NEWCOLORNAME("green");
  PLCHAR(999.0f, 999.0f, 0.04f, names[font - 1], 0.0f, 7);
  NEWCOLORNAME("red");
  PLCHAR(999.0f, 999.0f, 0.04f, "test", 0.0f, 4);
}

}  // namespace

namespace {

// demo_fonts --help (or -h): what the program does and asks, and no more.
constexpr std::string_view Usage[] = {
    "Usage: demo_fonts [--help]",
    "",
    "Draws four test pages, one for each stroke-text routine (PLCHAR, PLSLAN,",
    "PLMATH, PLSYMB): the 256 character codes with the glyph or marker symbol",
    "of each, coloured through a spectrum.  It asks first, an empty line taking",
    "the default each time: -1 for no PostScript, 0 for black and white, 1 for",
    "colour; then 0 for the default file plot.ps, a unit number above 0 for a",
    "file of your own (its name is asked), -1 for numbered files plot000.ps, ...;",
    "then the number of colours (0 or 1 for none).  An empty line after each",
    "page shows the next.",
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
  int idev = 1, lunps = 0, ncolors = 32;
  if (ask_settings(idev, lunps, ncolors)) {
    for (int font = 1; font <= 4; ++font) {
      PLOPEN(0.0f, lunps, idev);
      NEWFACTOR(5.0f);
      PLOT(0.1f, 0.1f, -3);
      draw_page(font, ncolors);
      PLFLUSH();
      CONSOLE_WRITE("Hit return to proceed...");
      // The page prompt ends the program like the questions do when input ends.
      std::array<char, 1> line;
      if (!CONSOLE_READ(line)) break;
      PLEND();
    }
  }
  PLCLOSE();
  // The library leaves a file the program opened itself to the program.
  if (lunps > 0 && UNIT_IS_OPEN(lunps)) UNIT_CLOSE(lunps, true);
  return 0;
}
