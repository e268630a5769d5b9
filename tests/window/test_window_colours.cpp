// Screen colours of the window layer: the table of handles, selection,
// the built-in colour-name database and the background choice; and the
// message when no display can be opened.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "screen_support.h"
#include "test_support.h"

namespace {

std::pair<std::string, std::string> both(const std::string& line) { return {line + "\n", line + "\n"}; }
const std::pair<std::string, std::string> Quiet{"", ""};

class ScreenColors : public ::testing::Test {
 protected:
  void SetUp() override {
    open_test_window();
    ASSERT_TRUE(PL_XWINL.lwinopen);
  }
  void TearDown() override { GW_CLOSE(); }
  int alloc(int r, int g, int b) {
    int h = 0;
    GWXALLOCRGBCOLOR(screen_window(), r, g, b, h);
    return h;
  }
  int pen_colour() {
    int pen, fill, bg;
    gwxColors(screen_window(), pen, fill, bg);
    return pen;
  }
};

TEST_F(ScreenColors, OneHandlePerColour) {
  EXPECT_EQ(gwxColorCount(screen_window()), 0);  // a new window starts with an empty table
  int red = alloc(255, 0, 0);
  EXPECT_EQ(red, 1);
  EXPECT_EQ(alloc(255, 0, 0), red);
  // Only the low 8 bits of each part count.
  int black = alloc(256, 0, 0);
  EXPECT_EQ(black, 2);
  EXPECT_EQ(alloc(0, 0, 0), black);
  EXPECT_EQ(alloc(255 + 256, 0, 0), red);
  EXPECT_EQ(gwxColorCount(screen_window()), 2);
}

TEST_F(ScreenColors, TableFull) {
  for (int i = 0; i < 256; ++i) EXPECT_EQ(alloc(i, 1, 2), i + 1);
  int h = 5;
  auto s = streams_of([&] { GWXALLOCRGBCOLOR(screen_window(), 9, 9, 9, h); });
  EXPECT_EQ(h, -1);
  EXPECT_EQ(s, both("Kestrel.gwxallocrgbcolor: can't allocate color."));
  EXPECT_EQ(alloc(100, 1, 2), 101);  // a known colour still has its handle
}

TEST_F(ScreenColors, FreeShiftsLaterEntries) {
  alloc(10, 0, 0);
  alloc(20, 0, 0);
  alloc(30, 0, 0);
  GWXFREECOLOR(screen_window(), 1);
  EXPECT_EQ(gwxColorCount(screen_window()), 2);
  EXPECT_EQ(streams_of([] { GWXSETCOLOR(screen_window(), 2); }), Quiet);
  EXPECT_EQ(pen_colour(), 0x140000);
  GWXSETCOLOR(screen_window(), 3);
  EXPECT_EQ(pen_colour(), 0x1E0000);
  EXPECT_EQ(streams_of([] { GWXSETCOLOR(screen_window(), 1); }), both("Kestrel.gwxsetcolor: color index 1 out of range"));
  EXPECT_EQ(pen_colour(), 0x1E0000);
  // The next new colour takes the freed handle 1, not the entry count 3,
  // which the entry of (30, 0, 0) still holds: every handle names one colour.
  EXPECT_EQ(alloc(40, 0, 0), 1);
  GWXSETCOLOR(screen_window(), 1);
  EXPECT_EQ(pen_colour(), 0x280000);
  GWXSETCOLOR(screen_window(), 3);
  EXPECT_EQ(pen_colour(), 0x1E0000);
  EXPECT_EQ(alloc(50, 0, 0), 4);  // no gap left: the count plus one
}

TEST_F(ScreenColors, BadHandles) {
  struct Case {
    int handle;
  } frees[] = {{0}, {257}, {-3}, {7}};
  alloc(1, 2, 3);
  for (const Case& c : frees)
    EXPECT_EQ(streams_of([&] { GWXFREECOLOR(screen_window(), c.handle); }),
              both("Kestrel.gwxfreecolor: color index " + std::to_string(c.handle) + " out of range"));
  EXPECT_EQ(gwxColorCount(screen_window()), 1);
  EXPECT_EQ(streams_of([] { GWXSETBGCOLOR(screen_window(), 9); }), both("Kestrel.gwxsetbgcolor: color index 9 out of range"));
  int pen, fill, bg;
  gwxColors(screen_window(), pen, fill, bg);
  EXPECT_EQ(bg, 0xFFFFFF);
}

TEST_F(ScreenColors, NamesToColours) {
  struct Case {
    const char* name;
    int r, g, b;
  } cases[] = {
      {"ghost white", 248, 248, 255}, {"Ghost White", 248, 248, 255}, {"GHOSTWHITE", 248, 248, 255},
      {"ghostWhite", 248, 248, 255},  {"grey50", 127, 127, 127},      {"gray50", 127, 127, 127},
      {"Sky Blue", 135, 206, 235},    {"ghost  white", -1, -1, -1},   {"no such colour", -1, -1, -1},
  };
  for (const Case& c : cases) {
    int r = 0, g = 0, b = 0;
    auto s = streams_of([&] { GWXCOLORNAME2RGB(r, g, b, static_cast<int>(std::strlen(c.name)), c.name); });
    EXPECT_EQ(r, c.r) << c.name;
    EXPECT_EQ(g, c.g) << c.name;
    EXPECT_EQ(b, c.b) << c.name;
    if (c.r < 0)
      EXPECT_EQ(s, both(std::string("Kestrel.gwxcolorname2rgb: color name '") + c.name + "' not found"));
    else
      EXPECT_EQ(s, Quiet);
  }
  // The length given counts, not the text beyond it.
  int r, g, b;
  GWXCOLORNAME2RGB(r, g, b, 3, "redder");
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
}

TEST_F(ScreenColors, LongNameTruncated) {
  std::string name = "light goldenrod yellow and more";  // 31 characters: looked up whole
  name += " extra...";                                  // 40 characters
  ASSERT_EQ(name.size(), 40u);
  int r, g, b;
  auto s = streams_of([&] { GWXCOLORNAME2RGB(r, g, b, 40, name.c_str()); });
  std::string first31 = name.substr(0, 31);
  std::string want = "Kestrel.gwxcolorname2rgb: color name '" + first31 + "' truncated\n" +
                     "Kestrel.gwxcolorname2rgb: color name '" + first31 + "' not found\n";
  EXPECT_EQ(s.first, want);
  EXPECT_EQ(s.second, want);
  EXPECT_EQ(r, -1);
}

TEST(ScreenColorNames, DatabaseProperties) {
  ASSERT_EQ(gwxNumColorNames, 752);
  std::set<std::string> names;
  int blanks = 0;
  size_t longest = 0;
  std::string longest_name;
  for (int i = 0; i < gwxNumColorNames; ++i) {
    std::string n = gwxColorNames[i].name;
    EXPECT_TRUE(names.insert(n).second) << "duplicate " << n;
    for (char c : n) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c))) << n;
    if (n.find(' ') != std::string::npos) {
      ++blanks;
      EXPECT_EQ(n.find("  "), std::string::npos) << n;
      // Its run-together twin follows it with the same value.
      ASSERT_LT(i + 1, gwxNumColorNames);
      std::string joined;
      for (char c : n)
        if (c != ' ') joined += c;
      EXPECT_EQ(gwxColorNames[i + 1].name, joined) << n;
      EXPECT_EQ(gwxColorNames[i + 1].rgb, gwxColorNames[i].rgb) << n;
    }
    if (n.size() > longest) {
      longest = n.size();
      longest_name = n;
    }
  }
  EXPECT_EQ(blanks, 95);
  EXPECT_EQ(longest_name, "light goldenrod yellow");
  EXPECT_EQ(longest, 22u);
  const char* first[] = {"snow", "ghost white", "ghostwhite", "white smoke", "whitesmoke", "gainsboro"};
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(gwxColorNames[i].name, first[i]);
  const char* last[] = {"dark grey",    "darkgrey",    "dark gray", "darkgray", "dark blue",
                        "darkblue",     "dark cyan",   "darkcyan",  "dark magenta", "darkmagenta",
                        "dark red",     "darkred",     "light green", "lightgreen"};
  for (int i = 0; i < 14; ++i) EXPECT_STREQ(gwxColorNames[gwxNumColorNames - 14 + i].name, last[i]);
  for (int k = 0; k <= 100; ++k) {
    EXPECT_TRUE(names.count("gray" + std::to_string(k))) << k;
    EXPECT_TRUE(names.count("grey" + std::to_string(k))) << k;
  }
  for (int k = 1; k <= 4; ++k) EXPECT_TRUE(names.count("snow" + std::to_string(k))) << k;
}

TEST(ScreenColorNames, TellingValues) {
  struct Case {
    const char* name;
    int value;
  } cases[] = {
      {"black", 0x000000},       {"white", 0xFFFFFF},        {"red", 0xFF0000},
      {"green", 0x00FF00},       {"blue", 0x0000FF},         {"gray", 0xBEBEBE},
      {"grey", 0xBEBEBE},        {"purple", 0xA020F0},       {"sky blue", 0x87CEEB},
      {"navajo white", 0xFFDEAD}, {"light goldenrod yellow", 0xFAFAD2},
      {"dark grey", 0xA9A9A9},   {"light green", 0x90EE90},
  };
  for (const Case& c : cases) {
    int v = -1;
    EXPECT_EQ(gwxlookupcolor(c.name, v), 1) << c.name;
    EXPECT_EQ(v, c.value) << c.name;
  }
  int v = 7;
  EXPECT_EQ(gwxlookupcolor("debianred", v), 0);
  EXPECT_EQ(v, 7);
}

TEST(ScreenBackground, FlagFromEnvironment) {
  struct Case {
    const char* value;  // nullptr: unset
    int flag;
  } cases[] = {{nullptr, 1}, {"white", 0}, {"White", 0}, {"WHITE", 0}, {"black", 1}, {"", 1}, {"whitey", 1}};
  for (const Case& c : cases) {
    if (c.value)
      setenv("KESTREL_BACKGROUND", c.value, 1);
    else
      unsetenv("KESTREL_BACKGROUND");
    int flag = -1;
    GWXREVFLAG(flag);
    EXPECT_EQ(flag, c.flag) << (c.value ? c.value : "(unset)");
    GW_REVFLAG();
    EXPECT_EQ(PL_XWINL.lrevvid, c.flag == 1);
  }
}

#ifdef _WIN32
// The class name taken by another part of the program: registering the
// window class fails.  That is said once, and the program goes on as after
// a lost display: the screen is gone, the PostScript file of the same plot
// is drawn and finished, a cursor wait reads as a close request, and a
// second plot opens quietly without a window.
TEST(ScreenDisplay, ClassThatCannotBeRegistered) {
  WNDCLASSEXA other{};
  other.cbSize = sizeof other;
  other.lpfnWndProc = DefWindowProcA;
  other.hInstance = GetModuleHandleA(nullptr);
  other.lpszClassName = "PltLib";
  ASSERT_NE(RegisterClassExA(&other), 0);
  const std::string name = "no_class_" + std::to_string(process_id()) + ".ps";
  float x = -1, y = -1;
  char key = 0;
  int gone = 0;
  GwxHandle id = 1;
  auto [out, err] = streams_of([&] {
    PLINITIALIZE();
    ASSERT_TRUE(UNIT_OPEN_TEXT(40, name));
    PLOPEN(0.0f, 40, 3);  // the screen and PostScript
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(5.0f, 1.0f, 2);
    PLFLUSH();
    GETCURSORXYABS(x, y, key);
    gone = GWXGONE(screen_window());
    id = gwxWindowId(screen_window());
    PLOPEN(0.0f, 40, 3);
    PLOTABS(2.0f, 2.0f, 3);
    PLOTABS(6.0f, 2.0f, 2);
    PLCLOSE();
    UNIT_CLOSE(40, true);
  });
  // Once, first; then only what the PostScript device says of its file.
  EXPECT_EQ(out.find("Failed to register window class\n"), 0u) << out;
  EXPECT_EQ(out.find("Failed to register", 1), std::string::npos) << out;
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
  EXPECT_EQ(err, "");
  EXPECT_EQ(gone, 1);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(static_cast<unsigned char>(key), 283 & 0xFF) << "a close request";
  const std::string ps = read_file(name);
  EXPECT_NE(ps.find("%%Trailer"), std::string::npos) << "the PostScript file is finished";
  size_t pages = 0;
  for (size_t at = ps.find("%%Page:"); at != std::string::npos; at = ps.find("%%Page:", at + 1)) ++pages;
  EXPECT_EQ(pages, 2u) << "a page for each plot";
  std::remove(name.c_str());
}
#else
void open_display() {
  int w, h, d;
  GWXCLOSE(GWXOPEN(w, h, d));
}

// No display is no failure: one message, and the program goes on as after
// a lost display.  The screen reads as one of the usual size (the driver
// sizes a window from it), no window opens, a cursor wait answers as a
// close request (0, 0, 283) at once, and a second open says nothing more.
[[noreturn]] void go_on_without_display() {
  open_display();
  int w = 0, h = 0, d = 0;
  GwxWindow* win = GWXOPEN(w, h, d);
  GWXWINOPEN(win, 0, 0, 665, 514);
  GWXLINE(win, 0, 0, 10, 10);
  GWXFLUSH(win);
  int x = 7, y = 7, key = 0;
  GWXCURS(win, x, y, key);
  const bool ok = w == 1024 && h == 768 && d == 8 && gwxWindowId(win) == 0 && x == 0 && y == 0 && key == 283;
  GWXCLOSE(win);
  std::fprintf(stderr, ok ? "went on\n" : "wrong: %d %d %d %d %d %d\n", w, h, d, x, y, key);
  std::exit(ok ? 0 : 3);
}

// In a child of its own: the given-up display stays given up.
TEST(ScreenDisplay, CannotOpenDisplay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("DISPLAY", ":9999", 1);
  EXPECT_EXIT(go_on_without_display(), ::testing::ExitedWithCode(0),
              "^Kestrel.gwxopen: cannot open display \":9999\"; no plot window\nwent on\n$");
}
#endif

}  // namespace
