// The Fortran 77 legacy program (tests/legacy/legacy_graph.f) and
// the same calls from C++ write the same PostScript file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "plt_internal.h"
#include "test_support.h"

namespace {

// Runs two prebuilt Fortran programs through the shell, repeats the drawing in-process, and
// compares the three plot files byte for byte. Each run enters its own scratch directory because
// all of them write plot.ps.
TEST(LegacyFortran, OldStyleProgramDrawsWhatTheSameCallsDrawFromCpp) {
  // Without and with module libplt, which must change nothing drawn.
  std::string from_fortran[2];
  for (int k = 0; k < 2; ++k) {
    const std::string name = k == 0 ? "legacy_fortran_graph" : "legacy_fortran_graph_module";
    enter_scratch_dir(name);
    const std::string prog = std::string(PLT_BINARY_DIR) + "/tests/" + name + " > console.txt";
    ASSERT_EQ(std::system(prog.c_str()), 0) << name << ": " << read_file("console.txt");
    from_fortran[k] = read_file("plot.ps");
  }

  enter_scratch_dir("legacy_fortran_cpp");
  constexpr int n = 24;
  // The two extra elements are for SCALE, which leaves the first value in t[n] and the increment
  // in t[n + 1]; LINE and AXIS read them, so SCALE must come first.
  float t[n + 2], v[n + 2];
  for (int i = 1; i <= n; ++i) {
    t[i - 1] = 5000.0f * static_cast<float>(i - 1);
    v[i - 1] = 0.01f * std::sin(0.3f * static_cast<float>(i - 1));
  }
  PLOTS(0, 0, 0);
  FACTOR(0.9f);
  PLOT(1.05f, 1.05f, -3);
  SCALE(t, 7.0f, n, 1);
  SCALE(v, 7.0f, n, 1);
  // Line type 2 joins all points and marks every second one, 1, 3, ... 23, with centred symbol 3,
  // a plus.
  LINE(t, v, n, 1, 2, 3);
  AXIS(0.0f, 0.0f, "NANOSECONDS", -11, 7.0f, 0.0f, t[n], t[n + 1]);
  AXIS(0.0f, 0.0f, "MILLIVOLTS", 10, 7.0f, 90.0f, v[n], v[n + 1]);
  SYMBOL(0.5f, 0.5f, 0.1f, "DX = ", 0.0f, 5);
  // 999 for both coordinates continues right behind "DX = ".
  NUMBER(999.0f, 999.0f, 0.1f, t[n + 1], 0.0f, 3);
  SYMBOL(1.5f, 6.75f, 0.2f, "SINE SAMPLE", 0.0f, 11);
  // Pen code 999 ends the plot, so plot.ps is read only after it.
  PLOT(0.0f, 0.0f, 999);
  const std::string from_cpp = read_file("plot.ps");

  // Guards against equality between empty or cut-off files.
  ASSERT_NE(from_cpp.find("%%Trailer"), std::string::npos);
  EXPECT_GT(from_cpp.size(), 5000u);
  EXPECT_EQ(from_fortran[0], from_cpp);
  EXPECT_EQ(from_fortran[1], from_cpp);
}

}  // namespace
