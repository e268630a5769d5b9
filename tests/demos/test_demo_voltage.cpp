// demo_voltage run as a program with piped answers (demo_runner.h): its
// console, and the PostScript file it writes besides its window.  It always
// opens the window, so these tests need an X server (the test command
// provides one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "demo_runner.h"
#include "plt_internal.h"
#include "test_support.h"

namespace {

struct VoltageRun {
  int status;
  std::string console;
  std::vector<std::string> ps;  // plot.ps
};

VoltageRun run_voltage(const std::string& scratch, const std::string& answers) {
  DemoRun demo = start_demo("demo_voltage", scratch, Background::reverse);
  demo.send(answers);
  const int status = demo.finish();
  return {status, demo.output(), read_lines("plot.ps")};
}

int count(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

// Pages of a PostScript file, each without its %%Page comment.
std::vector<std::vector<std::string>> pages(const std::vector<std::string>& ps) {
  std::vector<std::vector<std::string>> out;
  for (const auto& l : ps) {
    if (l.rfind("%%Page:", 0) == 0) {
      out.emplace_back();
      continue;
    }
    if (l.rfind("%%Trailer", 0) == 0) break;
    if (!out.empty()) out.back().push_back(l);
  }
  return out;
}

// Move and line records only.
std::vector<std::string> strokes_of(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.size() > 2 && (l.ends_with(" M") || l.ends_with(" L"))) out.push_back(l);
  return out;
}

bool contains_run(const std::vector<std::string>& hay, const std::vector<std::string>& needle) {
  if (needle.empty()) return false;
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i)
    if (std::equal(needle.begin(), needle.end(), hay.begin() + static_cast<long>(i))) return true;
  return false;
}

// The table's run: an empty answer after each of the three passes.
TEST(LegacyVoltageDemo, ThreeIdenticalPagesWithPipedAnswers) {
  if (!have_screen()) GTEST_SKIP() << "needs an X server";
  const DemoEntry& voltage = demo_entry("demo_voltage");
  ASSERT_EQ(voltage.pages, 3);
  ASSERT_EQ(voltage.files, std::vector<std::string>{"plot.ps"});
  VoltageRun r = run_voltage("legacy_voltage_three", answers_of(voltage.dialogue));
  EXPECT_EQ(r.status, 0);
  int prompts = 0;
  for (size_t at = 0; (at = r.console.find(" <cr> to cycle colors\n", at)) != std::string::npos; ++at)
    ++prompts;
  EXPECT_EQ(prompts, 3);
  EXPECT_EQ(count(r.ps, "%%Page:"), 3);
  EXPECT_EQ(count(r.ps, "%%Trailer"), 1);
  // Black-and-white PostScript: the colour cycling does not show, and the
  // geometry is the same on every page.
  auto p = pages(r.ps);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_GT(strokes_of(p[0]).size(), 500u);
  EXPECT_EQ(p[1], p[0]);
  EXPECT_EQ(p[2], p[0]);
}

// Where no display can be had, the program says so once and draws its
// PostScript as it would with a window: the same file as a run on the
// screen, byte for byte, and its own exit status.
TEST(LegacyVoltageDemo, NoDisplayIsNoFailure) {
  const char* display = std::getenv("DISPLAY");
  const std::string shown_on = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("KESTREL_WEB");
  VoltageRun none = run_voltage("legacy_voltage_no_display", "\n\n\n");
  if (display) setenv("DISPLAY", shown_on.c_str(), 1);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(count(none.ps, "%%Page:"), 3);
  EXPECT_EQ(count(none.ps, "%%Trailer"), 1);
  std::vector<std::string> lines;
  for (size_t at = 0, next; at < none.console.size(); at = next + 1) {
    next = none.console.find('\n', at);
    if (next == std::string::npos) next = none.console.size();
    lines.push_back(none.console.substr(at, next - at));
  }
  // One message, the first line of the console (the runner reads standard
  // output; the window layer writes the same line to the error stream first).
  EXPECT_EQ(count(lines, "Kestrel."), 1) << none.console;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Kestrel.gwxopen: cannot open display \"\"; no plot window");
  if (!display) return;
  VoltageRun shown = run_voltage("legacy_voltage_on_screen", "\n\n\n");
  EXPECT_EQ(none.ps, shown.ps);
}

TEST(LegacyVoltageDemo, InputEndingAtThePromptClosesThePlot) {
  if (!have_screen()) GTEST_SKIP() << "needs an X server";
  VoltageRun r = run_voltage("legacy_voltage_eof", "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(count(r.ps, "%%Page:"), 2);
  EXPECT_EQ(count(r.ps, "%%Trailer"), 1);
  EXPECT_NE(r.console.find(" <cr> to cycle colors\n"), std::string::npos);
}

// The labels the demo must show, each drawn on its own by the same calls at
// the positions AXIS gives them, under the demo's origin (1.05, 1.05) and
// factor 0.9, and looked for among the demo's strokes.  A point (a, b)
// relative to an axis lies a along it and b across it (to its left for
// side +1): labels at (k - 0.1, 0.15 side - 0.05), the title at (axlen / 2
// - 0.07 cnt, 0.325 side - 0.075) with cnt the title's length plus 6 for
// the multiplier, the exponent at the title plus 0.14 * (length + 5, 0.8).
TEST(LegacyVoltageDemo, LabelsOfTheGraph) {
  if (!have_screen()) GTEST_SKIP() << "needs an X server";
  VoltageRun r = run_voltage("legacy_voltage_labels", answers_of(demo_entry("demo_voltage").dialogue));
  auto p = pages(r.ps);
  ASSERT_FALSE(p.empty());
  const auto demo = strokes_of(p[0]);

  struct Label {
    const char* what;
    std::function<void()> draw;
  };
  const Label labels[] = {
      // Time axis below: labels at (k - 0.1, -0.2), values 0.00 to 140.00.
      {"0.00", [] { NUMBER(-0.1f, -0.2f, 0.105f, 0.0f, 0.0f, 2); }},
      {"140.00", [] { NUMBER(6.9f, -0.2f, 0.105f, 140.0f, 0.0f, 2); }},
      // Title at (3.5 - 0.07 * 17, -0.4), the exponent 3 at the title plus
      // 0.14 * (16, 0.8).
      {"NANOSECONDS *10", [] {
         SYMBOL(2.31f, -0.4f, 0.14f, "NANOSECONDS", 0.0f, 11);
         SYMBOL(999.0f, 999.0f, 0.14f, "  *10", 0.0f, 5);
       }},
      {"exponent 3", [] { NUMBER(4.55f, -0.288f, 0.07f, 3.0f, 0.0f, -1); }},
      // Voltage axis on the left at 90 degrees: (a, b) -> (-b, a); labels at
      // (-0.1, k - 0.1), -0.16 to 0.12.
      {"-0.16", [] { NUMBER(-0.1f, -0.1f, 0.105f, -0.16f, 90.0f, 2); }},
      {"0.12", [] { NUMBER(-0.1f, 6.9f, 0.105f, 0.12f, 90.0f, 2); }},
      {"MILLIVOLTS *10", [] {
         SYMBOL(-0.25f, 2.38f, 0.14f, "MILLIVOLTS", 90.0f, 10);
         SYMBOL(999.0f, 999.0f, 0.14f, "  *10", 90.0f, 5);
       }},
      {"exponent -1", [] { NUMBER(-0.362f, 4.48f, 0.07f, -1.0f, 90.0f, -1); }},
      {"DX = 20000.000", [] {
         SYMBOL(0.5f, 0.5f, 0.1f, "DX = ", 0.0f, 5);
         SYMBOL(999.0f, 999.0f, 0.1f, "20000.000", 0.0f, 9);
       }},
      {"20000.", [] { SYMBOL(1.0f, 0.75f, 0.1f, "20000.", 0.0f, 6); }},
      {"20000", [] { SYMBOL(1.0f, 1.0f, 0.1f, "20000", 0.0f, 5); }},
      {"20", [] { SYMBOL(1.0f, 1.25f, 0.1f, "20", 0.0f, 2); }},
      {"LINEGRAPH SAMPLE", [] { SYMBOL(2.3f, 6.5f, 0.1f, "LINEGRAPH SAMPLE", 0.0f, 16); }},
      {"TIME VS VOLTAGE", [] { SYMBOL(1.5f, 6.75f, 0.2f, "TIME VS VOLTAGE", 0.0f, 15); }},
  };
  PLINITIALIZE();
  for (const Label& l : labels) {
    SCOPED_TRACE(l.what);
    PLOPEN(0.6666f, 0, 2);
    NEWFACTOR(0.9f);
    PLOT(1.05f, 1.05f, -3);
    l.draw();
    PLCLOSE();
    auto ref = pages(read_lines("plot.ps"));
    ASSERT_FALSE(ref.empty());
    EXPECT_TRUE(contains_run(demo, strokes_of(ref[0])));
  }
}

}  // namespace
