// demo_voltage: a time-versus-voltage graph drawn three times through the
// legacy pen-plotter calls, on the screen and into plot.ps, with the
// colours cycled between the passes.
#include <array>
#include <string_view>

#include "libPlt.h"

namespace {

constexpr int Npts = 24;

// Each array carries two spare places for the first value and increment
// that SCALE stores behind the data.
float time_ns[Npts + 2] = {0,  5,  15, 25, 30, 35, 40,  45,  50,  55,  60,  65,
                           70, 75, 80, 85, 90, 95, 100, 105, 110, 115, 120, 125};
float voltage[Npts + 2] = {0,    10,   15,   10,   -10,  -50,  -80, -110, -130, -145, -155, -160,
                           -158, -150, -130, -90,  -70,  -20,  20,  50,   70,   80,   85,   90};

// Legacy colours 0 to 7 as red, green, blue fractions.
constexpr float Colours[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0},
                                 {0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 0, 0}};

void convert_data() {
  for (int i = 0; i < Npts; ++i) {
    time_ns[i] *= 1000.0f;
    voltage[i] /= 10000.0f;
  }
}

void define_colours(int pass) {
  for (int i = 0; i < 8; ++i) {
    const int row = pass == 1 ? 7 - i : i;  // the middle pass runs the table backwards
    SETCOL(i, Colours[row][0], Colours[row][1], Colours[row][2]);
  }
}

void draw_graph() {
  PLOT(1.05f, 1.05f, -3);
  SCALE(time_ns, 7.0f, Npts, 1);
  SCALE(voltage, 7.0f, Npts, 1);
  const float tfirst = time_ns[Npts], tstep = time_ns[Npts + 1];
  const float vfirst = voltage[Npts], vstep = voltage[Npts + 1];

  COLOR(2);
  NEWPEN(2);
  LINE(time_ns, voltage, Npts, 1, 1, 0);
  NEWPEN(1);
  COLOR(0);
  AXIS(0.0f, 0.0f, "NANOSECONDS", -11, 7.0f, 0.0f, tfirst, tstep);
  AXIS(0.0f, 0.0f, "MILLIVOLTS", 10, 7.0f, 90.0f, vfirst, vstep);

  SYMBOL(0.5f, 0.5f, 0.1f, "DX = ", 0.0f, 5);
  NUMBER(999.0f, 999.0f, 0.1f, tstep, 0.0f, 3);
  NUMBER(1.0f, 0.75f, 0.1f, tstep, 0.0f, 0);
  NUMBER(1.0f, 1.0f, 0.1f, tstep, 0.0f, -1);
  NUMBER(1.0f, 1.25f, 0.1f, tstep, 0.0f, -4);

  COLOR(4);
  SYMBOL(2.3f, 6.5f, 0.1f, "LINEGRAPH SAMPLE", 0.0f, 16);
  SYMBOL(1.5f, 6.75f, 0.2f, "TIME VS VOLTAGE", 0.0f, 15);
  COLOR(0);
  PLOTOF();
}

}  // namespace

namespace {

// demo_voltage --help (or -h): what the program does and asks, and no more.
constexpr std::string_view Usage[] = {
    "Usage: demo_voltage [--help]",
    "",
    "Draws a time-versus-voltage graph three times through the legacy",
    "pen-plotter calls (SCALE, AXIS, LINE, CURVE), in a plot window and into",
    "plot.ps, with the colours cycled between the passes.  After each pass it",
    "asks \"<cr> to cycle colors\": an empty line draws the next pass; the end",
    "of input closes the plot, keeping the pages drawn.",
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
  convert_data();
  for (int pass = 0; pass < 3; ++pass) {
    PLOTS(0, 0, 6);
    FACTOR(0.9f);
    define_colours(pass);
    draw_graph();
    PLOT(0.0f, 0.0f, -999);
    CONSOLE_WRITE("<cr> to cycle colors");
    std::array<char, 1> answer;  // its text does not matter
    // No more input: the pages drawn so far are kept and the plot closed.
    if (!CONSOLE_READ(answer)) break;
  }
  PLOT(0.0f, 0.0f, 999);
  return 0;
}
