// File names on Windows: names are UTF-8 in the library and reach the
// system through the wide calls, so every character survives whatever the
// ANSI code page; a finished file replaces the older one in one step, and
// one that the system will not replace keeps the older contents.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "libPlt.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// The names in the current directory, as UTF-8.
std::vector<std::string> utf8_names_here() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::current_path())) {
    const std::u8string n = e.path().filename().u8string();
    names.emplace_back(n.begin(), n.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string u8(const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); }

std::string start_of(const fs::path& p, size_t n) {
  std::ifstream in(p, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<size_t>(in.gcount()));
  return s;
}

void draw_a_line() {
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(5.0f, 1.0f, 2);
}

// The environment is set as a Windows user sets it, wide; a PostScript
// file of the program's own is opened on a unit under a name outside the
// ANSI code page as well.
TEST(WindowsFileNames, NamesOutsideTheCodePageKeepTheirCharacters) {
  enter_scratch_dir("windows_names");
  ASSERT_EQ(_wputenv_s(L"KESTREL_OUTPUT", L"caf\u00e9.svg,\u03a9mega.svg,\u65e5\u672c.pdf"), 0);
  const std::string out = output_of([] {
    PLINITIALIZE();
    ASSERT_TRUE(UNIT_OPEN_TEXT(40, u8(u8"\u03a9mega.ps")));
    PLOPEN(0.0f, 40, 2);
    draw_a_line();
    PLCLOSE();
    UNIT_CLOSE(40, true);
  });
  _wputenv_s(L"KESTREL_OUTPUT", L"");
  EXPECT_EQ(out.find("Cannot"), std::string::npos) << out;
  const std::vector<std::string> want = {u8(u8"caf\u00e9.svg"), u8(u8"\u03a9mega.ps"), u8(u8"\u03a9mega.svg"),
                                         u8(u8"\u65e5\u672c.pdf")};
  std::vector<std::string> sorted = want;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(utf8_names_here(), sorted);
  EXPECT_EQ(start_of(fs::path(u8"\u65e5\u672c.pdf"), 5), "%PDF-");
  EXPECT_EQ(start_of(fs::path(u8"caf\u00e9.svg"), 5), "<?xml");
  EXPECT_EQ(start_of(fs::path(u8"\u03a9mega.ps"), 4), "%!PS");
}

// A finished file takes the place of the older one; while a viewer holds
// the older one open without letting it be replaced, the older one stays,
// the console says why, and no temporary file is left beside it.
TEST(WindowsFileNames, ReplacingAFileHeldOpenKeepsTheOlderOne) {
  enter_scratch_dir("windows_replace");
  {
    std::ofstream old("run.pdf", std::ios::binary);
    old << "older";
  }
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  draw_a_line();
  HANDLE viewer = CreateFileW(L"run.pdf", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  const std::string refused = output_of([] { PLSAVE("run.pdf"); });
  CloseHandle(viewer);
  EXPECT_EQ(refused.find(" *** Cannot replace file run.pdf\n *** "), 0u) << refused;
  EXPECT_NE(refused.find("; the older run.pdf is kept\n"), std::string::npos) << refused;
  EXPECT_EQ(start_of("run.pdf", 16), "older");
  EXPECT_EQ(files_here(), std::vector<std::string>{"run.pdf"});

  const std::string replaced = output_of([] { PLSAVE("run.pdf"); });
  EXPECT_EQ(replaced, "");
  EXPECT_EQ(start_of("run.pdf", 5), "%PDF-");
  EXPECT_EQ(files_here(), std::vector<std::string>{"run.pdf"});
  PLCLOSE();
}

// The system's words for an error, as its message table gives them.
std::string system_words(DWORD error) {
  char text[512] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                 nullptr);
  std::string words = text;
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
    words.pop_back();
  return words;
}

// plot.ps held open by a viewer that lets nobody write it: the console
// says so in the system's words before it asks for another name, a blank
// answer asks again, and the name given takes the pages; the viewer's
// file is left as it was.
TEST(WindowsFileNames, APlotFileHeldOpenIsSaidBeforeTheNameIsAsked) {
  enter_scratch_dir("windows_held_ps");
  {
    std::ofstream old("plot.ps", std::ios::binary);
    old << "older";
  }
  HANDLE viewer = CreateFileW(L"plot.ps", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  feed_stdin("\nother.ps\n");
  const std::string out = output_of([] {
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 2);
    draw_a_line();
    PLCLOSE();
  });
  CloseHandle(viewer);
  EXPECT_EQ(out, " *** Cannot open file plot.ps\n *** " + system_words(ERROR_SHARING_VIOLATION) +
                     "\n Specify new output file:  Specify new output file:  Writing   PostScript to file  other.ps ...\n");
  EXPECT_EQ(start_of("plot.ps", 16), "older");
  EXPECT_EQ(start_of("other.ps", 4), "%!PS");
}

// Every PostScript file is a text file and ends its lines with CR LF: the
// plot's own plot.ps, a KESTREL_OUTPUT file and a PLSAVE copy, although
// the latter two are written through a temporary file put in place when
// complete.
TEST(WindowsTextFiles, EveryPostScriptFileEndsItsLinesWithCrLf) {
  enter_scratch_dir("windows_crlf");
  ASSERT_EQ(_wputenv_s(L"KESTREL_OUTPUT", L"run.ps"), 0);
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 2);
  draw_a_line();
  PLSAVE("fig.ps");
  PLCLOSE();
  _wputenv_s(L"KESTREL_OUTPUT", L"");
  for (const char* name : {"plot.ps", "run.ps", "fig.ps"}) {
    const std::string text = start_of(name, 1 << 20);
    ASSERT_EQ(text.substr(0, 4), "%!PS") << name;
    size_t lines = 0, bare = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n') continue;
      ++lines;
      if (i == 0 || text[i - 1] != '\r') ++bare;
    }
    EXPECT_GT(lines, 20u) << name;
    EXPECT_EQ(bare, 0u) << name << ": " << bare << " of " << lines << " lines end in LF alone";
  }
}

}  // namespace
