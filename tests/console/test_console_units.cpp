// Console records, field forms, free-form reading and file units.
#include <gtest/gtest.h>

#include <cfloat>
#include <csignal>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "libPlt.h"
#include "plt_internal.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::string console_of(const std::function<void()>& action) {
  ::testing::internal::CaptureStdout();
  action();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

// ---- Field forms ------------------------------------------------------------------

struct FieldCase {
  const char* what;
  std::function<void(std::string&)> build;
  const char* expected;
};

TEST(FieldForms, IntegerForms) {
  const FieldCase cases[] = {
      {"7 in I3.3", [](std::string& r) { field_i(r, 7, 3, 3); }, "007"},
      {"12345 in I4", [](std::string& r) { field_i(r, 12345, 4); }, "****"},
      {"81 in I4", [](std::string& r) { field_i(r, 81, 4); }, "  81"},
      {"-5 in I3", [](std::string& r) { field_i(r, -5, 3); }, " -5"},
      {"-123 in I3: the sign needs a column", [](std::string& r) { field_i(r, -123, 3); }, "***"},
      {"0 in I1", [](std::string& r) { field_i(r, 0, 1); }, "0"},
      {"-7 in I4.3", [](std::string& r) { field_i(r, -7, 4, 3); }, "-007"},
      {"-7 in I3.3", [](std::string& r) { field_i(r, -7, 3, 3); }, "***"},
      {"1234 in I3.3", [](std::string& r) { field_i(r, 1234, 3, 3); }, "***"},
      {"0 in I3.0 is blank", [](std::string& r) { field_i(r, 0, 3, 0); }, "   "},
      {"most negative in I11", [](std::string& r) { field_i(r, INT_MIN, 11); }, "-2147483648"},
      {"most negative in I10", [](std::string& r) { field_i(r, INT_MIN, 10); }, "**********"},
      // Fields wider than the formatter's small buffer take another path.
      {"-5 in I20", [](std::string& r) { field_i(r, -5, 20); }, "                  -5"},
      {"-5 in I30.25", [](std::string& r) { field_i(r, -5, 30, 25); }, "    -0000000000000000000000005"},
      {"42 in I16.10", [](std::string& r) { field_i(r, 42, 16, 10); }, "      0000000042"},
      {"3X", [](std::string& r) { field_x(r, 3); }, "   "},
      {"0X", [](std::string& r) { field_x(r, 0); }, ""},
      {"text kept with its blanks", [](std::string& r) { field_text(r, " L  "); }, " L  "},
      // The PostScript segment record: I5, 1X, I5, " M ", I5, 1X, I5, " L".
      {"segment record",
       [](std::string& r) {
         field_i(r, 820, 5);
         field_x(r, 1);
         field_i(r, 820, 5);
         field_text(r, " M ");
         field_i(r, 1540, 5);
         field_x(r, 1);
         field_i(r, 820, 5);
         field_text(r, " L");
       },
       "  820   820 M  1540   820 L"},
      {"page record", [](std::string& r) {
         field_text(r, "%%Page: ");
         field_i(r, 1, 4);
         field_x(r, 2);
         field_i(r, 1, 4);
       },
       "%%Page:    1     1"},
  };
  for (const auto& c : cases) {
    std::string rec;
    c.build(rec);
    EXPECT_EQ(rec, c.expected) << c.what;
  }
}

TEST(FieldForms, FixedPoint) {
  const FieldCase cases[] = {
      {"0.25 in F5.2", [](std::string& r) { field_f(r, 0.25f, 5, 2); }, " 0.25"},
      {"0.25 in F4.2 keeps its 0", [](std::string& r) { field_f(r, 0.25f, 4, 2); }, "0.25"},
      {"0.25 in F3.2 drops the 0", [](std::string& r) { field_f(r, 0.25f, 3, 2); }, ".25"},
      {"-0.25 in F5.2", [](std::string& r) { field_f(r, -0.25f, 5, 2); }, "-0.25"},
      {"-0.25 in F4.2", [](std::string& r) { field_f(r, -0.25f, 4, 2); }, "-.25"},
      {"pen 4 width", [](std::string& r) { field_f(r, 4 * 0.25f, 5, 2); }, " 1.00"},
      {"82 in F8.1", [](std::string& r) { field_f(r, 82.0f, 8, 1); }, "    82.0"},
      // 0.125 is exact in binary: a true half rounds away from zero.
      {"0.125 in F5.2", [](std::string& r) { field_f(r, 0.125f, 5, 2); }, " 0.13"},
      {"-0.125 in F5.2", [](std::string& r) { field_f(r, -0.125f, 5, 2); }, "-0.13"},
      // 1.005f is 1.00499999523..., just below the half.
      {"1.005 in F5.2", [](std::string& r) { field_f(r, 1.005f, 5, 2); }, " 1.00"},
      // 0.95f is 0.949999988...; rounding at two places gives 0.95.
      {"0.95 in F5.2", [](std::string& r) { field_f(r, 0.95f, 5, 2); }, " 0.95"},
      {"9.999 rounds into a new digit", [](std::string& r) { field_f(r, 9.999f, 5, 2); }, "10.00"},
      {"9.999 in F4.2", [](std::string& r) { field_f(r, 9.999f, 4, 2); }, "****"},
      {"99.995 in F5.2", [](std::string& r) { field_f(r, 99.995f, 5, 2); }, "*****"},
      {"-0.001 rounds to an unsigned zero", [](std::string& r) { field_f(r, -0.001f, 5, 2); }, " 0.00"},
      {"0.004 in F5.2", [](std::string& r) { field_f(r, 0.004f, 5, 2); }, " 0.00"},
      {"0.006 in F5.2", [](std::string& r) { field_f(r, 0.006f, 5, 2); }, " 0.01"},
      {"0.0004 in F5.1", [](std::string& r) { field_f(r, 0.0004f, 5, 1); }, "  0.0"},
      {"2.5 in F5.0", [](std::string& r) { field_f(r, 2.5f, 5, 0); }, "   3."},
      {"zero in F6.2", [](std::string& r) { field_f(r, 0.0f, 6, 2); }, "  0.00"},
      {"12.0 in F6.2", [](std::string& r) { field_f(r, 12.0f, 6, 2); }, " 12.00"},
      {"NaN in F5.2", [](std::string& r) { field_f(r, NaN, 5, 2); }, "*****"},
      {"Inf in F5.2", [](std::string& r) { field_f(r, Inf, 5, 2); }, "*****"},
      {"-Inf in F8.1", [](std::string& r) { field_f(r, -Inf, 8, 1); }, "********"},
      {"1e30 in F8.1", [](std::string& r) { field_f(r, 1e30f, 8, 1); }, "********"},
      // 0.1f is 0.1000000014901161193847656...; 15 decimals keep its binary error.
      {"0.1 in F17.15", [](std::string& r) { field_f(r, 0.1f, 17, 15); }, "0.100000001490116"},
      // The largest float is exactly 340282346638528859811704183484516925440.
      {"largest float in F45.1", [](std::string& r) { field_f(r, FLT_MAX, 45, 1); },
       "    340282346638528859811704183484516925440.0"},
  };
  for (const auto& c : cases) {
    std::string rec;
    c.build(rec);
    EXPECT_EQ(rec, c.expected) << c.what;
  }
}

// 15 columns, 7 significant digits: fixed point (11 columns and 4 blanks)
// for 0.1 <= |v| < 10000000 after rounding, otherwise 0.ddddddd E+xx.
TEST(FreeFormat, Reals) {
  struct Case {
    float value;
    const char* expected;
  } cases[] = {
      {1.0f, "   1.000000    "},
      {0.25f, "  0.2500000    "},
      {-2.5f, "  -2.500000    "},
      {0.1f, "  0.1000000    "},
      {3.14159265f, "   3.141593    "},
      {1234567.0f, "   1234567.    "},
      {9999999.0f, "   9999999.    "},
      {1.0e7f, "  0.1000000E+08"},
      {12345678.0f, "  0.1234568E+08"},
      // Exactly 9999999.5: seven digits round it up to 10000000.
      {9999999.5f, "  0.1000000E+08"},
      // The float below 0.1 is 0.0999999940...: stays below the range.
      {std::nextafter(0.1f, 0.0f), "  0.9999999E-01"},
      // 1e-5f is 9.99999974...e-6, which rounds up to 0.1000000E-04.
      {1.0e-5f, "  0.1000000E-04"},
      {-1.0e10f, " -0.1000000E+11"},
      {FLT_MAX, "  0.3402823E+39"},
      {std::numeric_limits<float>::denorm_min(), "  0.1401298E-44"},
      {0.0f, "   0.000000    "},
      {-0.0f, "   0.000000    "},
      {NaN, "            NaN"},
      {Inf, "       Infinity"},
      {-Inf, "      -Infinity"},
  };
  for (const auto& c : cases) {
    std::string rec;
    free_real(rec, c.value);
    EXPECT_EQ(rec, c.expected) << "value " << c.value;
  }
}

TEST(FreeFormat, IntegersAndLogicals) {
  std::string rec;
  free_int(rec, 0);
  free_int(rec, INT_MIN);
  free_logical(rec, true);
  free_logical(rec, false);
  EXPECT_EQ(rec, "           0 -2147483648 T F");
}

// Records as other modules quote them; the leading blank and the line end
// come from console_free.
TEST(FreeFormat, QuotedRecords) {
  std::string colour = "*** COLOR out of bounds: ";
  free_int(colour, 300);
  std::string unit = "PS_SETUP: PS file unit out of bounds: ";
  free_int(unit, 81);
  std::string point = "      at point X,Y =";
  free_real(point, 1.5f);
  free_real(point, -2.0f);
  std::string out = console_of([&] {
    console_free(colour);
    console_free(unit);
    console_free(point);
  });
  EXPECT_EQ(out,
            " *** COLOR out of bounds:          300\n"
            " PS_SETUP: PS file unit out of bounds:           81\n"
            // "   1.500000    " then "  -2.000000    ": 11 columns and 4 blanks each.
            "       at point X,Y =" "   1.500000    " "  -2.000000    " "\n");
}

// ---- Console ----------------------------------------------------------------------

TEST(Console, RecordsPromptsAndWindowMessages) {
  std::string out = console_of([] {
    console_record(" Writing   PostScript");
    console_prompt(" Specify new output file: ");
    console_free("");
  });
  EXPECT_EQ(out, " Writing   PostScript\n Specify new output file:  \n");

  ::testing::internal::CaptureStderr();
  out = console_of([] { console_window_message("Kestrel.gwxsetcolor: color index 300 out of range"); });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Kestrel.gwxsetcolor: color index 300 out of range\n");
  EXPECT_EQ(out, "Kestrel.gwxsetcolor: color index 300 out of range\n");
}

// A window-layer message is written to the error stream and to standard
// output, and once where both are one place (2>&1, one file opened for
// both, one terminal), where it would be read twice.  Each case points
// the two descriptors at files (or a pipe) of its own for one message.
void window_message_with(int out_fd, int err_fd) {
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = dup(1), saved_err = dup(2);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  console_window_message("Kestrel.gwxopen: plot window at http://127.0.0.1:1/?token=t");
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  close(saved_out);
  close(saved_err);
}

TEST(Console, WindowMessagesOnceWhereBothStreamsMeet) {
  enter_scratch_dir("window_messages");
  const std::string line = "Kestrel.gwxopen: plot window at http://127.0.0.1:1/?token=t\n";
  auto make = [](const char* name) { return open(name, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600); };
  {  // 2>&1: one file, one descriptor for both
    int both = make("both.txt");
    window_message_with(both, both);
    close(both);
    EXPECT_EQ(read_file("both.txt"), line) << "2>&1";
  }
  {  // >log 2>>log: the same file opened twice
    int a = make("twice.txt"), b = open("twice.txt", O_WRONLY | O_APPEND);
    window_message_with(a, b);
    close(a);
    close(b);
    EXPECT_EQ(read_file("twice.txt"), line) << ">log 2>>log";
  }
  {  // two files: each has it
    int a = make("out.txt"), b = make("err.txt");
    window_message_with(a, b);
    close(a);
    close(b);
    EXPECT_EQ(read_file("out.txt"), line) << "standard output";
    EXPECT_EQ(read_file("err.txt"), line) << "the error stream";
  }
#ifndef _WIN32
  {  // a pipe for both, as a program run under another's 2>&1 | tee
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    window_message_with(p[1], p[1]);
    close(p[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    close(p[0]);
    EXPECT_EQ(got, line) << "one pipe";
  }
#endif
}

// A program that named a message handler hears the window layer's
// messages as it hears the library's others; nothing goes to the streams.
std::vector<std::string> heard;
void hear(const char* message) { heard.push_back(message); }

TEST(Console, WindowMessagesReachTheMessageHandler) {
  heard.clear();
  plt_set_message_handler(hear);
  ::testing::internal::CaptureStderr();
  std::string out = console_of([] { console_window_message("Kestrel.gwxsetcolor: color index 300 out of range"); });
  std::string err = ::testing::internal::GetCapturedStderr();
  plt_set_message_handler(nullptr);
  EXPECT_EQ(heard, std::vector<std::string>{"Kestrel.gwxsetcolor: color index 300 out of range"});
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
}

TEST(Console, ReadLines) {
  feed_stdin("first\r\n\nsecond  \nlast");
  std::string line = "stale";
  ASSERT_TRUE(console_read_line(line));
  EXPECT_EQ(line, "first");
  ASSERT_TRUE(console_read_line(line));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(console_read_line(line));
  EXPECT_EQ(line, "second  ");
  ASSERT_TRUE(console_read_line(line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(console_read_line(line));
  EXPECT_FALSE(console_read_line(line));
}

TEST(Console, ReadIntoFixedText) {
  feed_stdin("12345\nab\n");
  char answer[4];
  ASSERT_TRUE(console_read_text(answer));
  EXPECT_EQ(std::string(answer, 4), "1234");
  ASSERT_TRUE(console_read_text(answer));
  EXPECT_EQ(std::string(answer, 4), "ab  ");
  EXPECT_FALSE(console_read_text(answer));
  EXPECT_EQ(std::string(answer, 4), "    ");
}

// ---- Free-form reading --------------------------------------------------------------

TEST(FreeFormRead, Reals) {
  struct Case {
    const char* text;
    int n;
    ReadOutcome outcome;
    std::vector<float> values;  // expected, starting from {-9, -9, -9}: read ones change
  } cases[] = {
      {"2,3", 2, READ_OK, {2, 3, -9}},
      {"2 3", 2, READ_OK, {2, 3, -9}},
      {"  1.5e2 , -4D-1 ", 2, READ_OK, {150, -0.4f, -9}},
      {".5 5. +7", 3, READ_OK, {0.5f, 5, 7}},
      {"1,,3", 3, READ_BAD, {1, -9, -9}},  // an empty value is not a number
      {",4", 2, READ_BAD, {-9, -9, -9}},
      {"1e-50", 1, READ_OK, {0, -9, -9}},  // below the float range reads as zero
      {"-0.0001E-99999999999", 1, READ_OK, {0, -9, -9}},
      {"1.5E+3", 1, READ_OK, {1500, -9, -9}},
      {"1e-400 0000.00000000000000000000000000000000000000000000000001", 2, READ_OK, {0, 0, -9}},
      {"123456789012345678901234567890123456789012345678901234567890", 1, READ_BAD, {-9, -9, -9}},
      {"1e400", 1, READ_BAD, {-9, -9, -9}},
      {"Abs 2 3", 2, READ_BAD, {-9, -9, -9}},
      {"2 x", 2, READ_BAD, {2, -9, -9}},
      {"nan", 1, READ_BAD, {-9, -9, -9}},
      {"inf", 1, READ_BAD, {-9, -9, -9}},
      {"1e50", 1, READ_BAD, {-9, -9, -9}},
      {"+-1", 1, READ_BAD, {-9, -9, -9}},
      {"1.2.3", 1, READ_BAD, {-9, -9, -9}},
      {"1e", 1, READ_BAD, {-9, -9, -9}},
      {".", 1, READ_BAD, {-9, -9, -9}},
      {"2/3", 1, READ_BAD, {-9, -9, -9}},
      {"1", 2, READ_END, {1, -9, -9}},
      {"1,", 2, READ_END, {1, -9, -9}},
      {"", 1, READ_END, {-9, -9, -9}},
      {"   ", 1, READ_END, {-9, -9, -9}},
      {"", 0, READ_OK, {-9, -9, -9}},
  };
  for (const auto& c : cases) {
    float v[3] = {-9, -9, -9};
    EXPECT_EQ(read_reals(c.text, v, c.n), c.outcome) << '"' << c.text << '"';
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i], c.values[i]) << '"' << c.text << "\" value " << i;
  }
}

TEST(FreeFormRead, Integers) {
  struct Case {
    const char* text;
    int n;
    ReadOutcome outcome;
    int first, second;
  } cases[] = {
      {"1234", 1, READ_OK, 1234, -9},
      {"12, 34", 2, READ_OK, 12, 34},
      {"+7\t-8", 2, READ_OK, 7, -8},
      {"-2147483648", 1, READ_OK, INT_MIN, -9},
      {"2147483648", 1, READ_BAD, -9, -9},
      {"2.5", 1, READ_BAD, -9, -9},
      {"x", 1, READ_BAD, -9, -9},
      {"7,", 2, READ_END, 7, -9},
      {"7,,8", 2, READ_BAD, 7, -9},
      {"", 1, READ_END, -9, -9},
  };
  for (const auto& c : cases) {
    int v[2] = {-9, -9};
    EXPECT_EQ(read_ints(c.text, v, c.n), c.outcome) << '"' << c.text << '"';
    EXPECT_EQ(v[0], c.first) << '"' << c.text << '"';
    EXPECT_EQ(v[1], c.second) << '"' << c.text << '"';
  }
}

// ---- Text units ---------------------------------------------------------------------

class Units : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = enter_scratch_dir(std::string("units_") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string dir;
};

TEST_F(Units, OpenWriteClose) {
  EXPECT_FALSE(UNIT_IS_OPEN(21));
  EXPECT_EQ(unit_filename(21), "");
  ASSERT_TRUE(UNIT_OPEN_TEXT(21, "out.txt   "));  // trailing blanks are not part of the name
  EXPECT_TRUE(UNIT_IS_OPEN(21));
  EXPECT_EQ(unit_filename(21), "out.txt");
  EXPECT_TRUE(UNIT_WRITE_TEXT(21, "%!PS-Adobe-2.0"));
  EXPECT_TRUE(UNIT_WRITE_TEXT(21, "  ends in blanks  "));
  EXPECT_TRUE(UNIT_WRITE_TEXT(21, ""));
  EXPECT_TRUE(UNIT_CLOSE(21, true));
  EXPECT_FALSE(UNIT_IS_OPEN(21));
  EXPECT_EQ(read_file("out.txt"), "%!PS-Adobe-2.0\n  ends in blanks  \n\n");

  EXPECT_FALSE(UNIT_WRITE_TEXT(21, "after close"));
  EXPECT_FALSE(UNIT_CLOSE(21, true));
  EXPECT_FALSE(UNIT_REWIND(21));
}

TEST_F(Units, OpenReplacesAnExistingFile) {
  write_bytes("plot.ps", "an older and much longer file\nwith two lines\n");
  ASSERT_TRUE(UNIT_OPEN_TEXT(80, "plot.ps"));
  UNIT_WRITE_TEXT(80, "new");
  UNIT_CLOSE(80, true);
  EXPECT_EQ(read_file("plot.ps"), "new\n");
}

TEST_F(Units, RewindReplacesFromTheStart) {
  ASSERT_TRUE(UNIT_OPEN_TEXT(3, "r.txt"));
  UNIT_WRITE_TEXT(3, "one");
  UNIT_WRITE_TEXT(3, "two");
  ASSERT_TRUE(UNIT_REWIND(3));
  UNIT_WRITE_TEXT(3, "3");
  UNIT_CLOSE(3, true);
  EXPECT_EQ(read_file("r.txt"), "3\n");
}

TEST_F(Units, ReopeningAUnitKeepsItsFirstFile) {
  ASSERT_TRUE(UNIT_OPEN_TEXT(4, "a.txt"));
  UNIT_WRITE_TEXT(4, "in a");
  ASSERT_TRUE(UNIT_OPEN_TEXT(4, "b.txt"));
  UNIT_WRITE_TEXT(4, "in b");
  UNIT_CLOSE(4, true);
  EXPECT_EQ(read_file("a.txt"), "in a\n");
  EXPECT_EQ(read_file("b.txt"), "in b\n");
}

TEST_F(Units, CloseWithDeleteRemovesTheFileOpened) {
  ASSERT_TRUE(UNIT_OPEN_TEXT(5, "gone.txt"));
  UNIT_WRITE_TEXT(5, "x");
  // A change of directory between open and close must not misdirect the delete.
  fs::create_directory("elsewhere");
  write_bytes("elsewhere/gone.txt", "bystander\n");
  fs::current_path("elsewhere");
  EXPECT_TRUE(UNIT_CLOSE(5, false));
  EXPECT_FALSE(fs::exists(dir + "/gone.txt"));
  EXPECT_EQ(read_file("gone.txt"), "bystander\n");
}

TEST_F(Units, FailedOpensReturnFalse) {
  std::string out = console_of([] {
    EXPECT_FALSE(UNIT_OPEN_TEXT(6, "no/such/dir/plot.ps"));
    EXPECT_FALSE(UNIT_OPEN_TEXT(6, "    "));
    EXPECT_FALSE(UNIT_OPEN_TEXT(6, std::string_view("a\0b", 3)));
  });
  EXPECT_EQ(out, "");  // the caller decides what to say
  EXPECT_FALSE(UNIT_IS_OPEN(6));
  EXPECT_FALSE(fs::exists("a"));

  out = console_of([] {
    EXPECT_FALSE(UNIT_OPEN_TEXT(0, "zero.txt"));
    EXPECT_FALSE(UNIT_OPEN_BINARY(-1, "neg.bin"));
  });
  EXPECT_EQ(out,
            " UNIT_OPEN_TEXT: unit number out of bounds:            0\n"
            " UNIT_OPEN_BINARY: unit number out of bounds:           -1\n");
  EXPECT_FALSE(fs::exists("zero.txt"));
}

TEST_F(Units, KindsDoNotMix) {
  ASSERT_TRUE(UNIT_OPEN_TEXT(7, "t.txt"));
  ASSERT_TRUE(UNIT_OPEN_BINARY(8, "b.bin"));
  int v[1] = {1};
  EXPECT_FALSE(UNIT_WRITE_BINARY(7, v, 1));
  EXPECT_FALSE(UNIT_READ_BINARY(7, 1, v));
  EXPECT_FALSE(UNIT_WRITE_TEXT(8, "text"));
  EXPECT_FALSE(UNIT_WRITE_BINARY(8, v, -1));
  EXPECT_FALSE(UNIT_READ_BINARY(8, -1, v));
}

// ---- Records through the stage ----------------------------------------------------
// Whatever mix of records a file gets, it holds them whole and in order.

// Records of every length from 0 to 299 characters, 40,000 of them (about
// 6 MB, so about a hundred stages are written), with a record longer than
// a stage and records built in place among them.
std::string write_mixed_text(int unit) {
  std::string expected;
  for (int i = 0; i < 40000; ++i) {
    const std::string record(static_cast<std::size_t>(i % 300), static_cast<char>('a' + i % 26));
    if (i == 20000) {
      const std::string longest(70000, 'L');
      EXPECT_TRUE(UNIT_WRITE_TEXT(unit, longest));
      expected += longest + "\n";
    }
    if (i % 7 == 0) {
      char* at = unit_record_begin(unit, record.size());
      EXPECT_NE(at, nullptr);
      if (at == nullptr) break;
      unit_record_end(std::copy(record.begin(), record.end(), at));
    } else {
      EXPECT_TRUE(UNIT_WRITE_TEXT(unit, record));
    }
    expected += record + "\n";
  }
  return expected;
}

TEST_F(Units, TextRecordsStayInOrderThroughManyBlocks) {
  ASSERT_TRUE(UNIT_OPEN_TEXT(30, "a.txt"));
  ASSERT_TRUE(UNIT_OPEN_TEXT(31, "b.txt"));
  const std::string a = write_mixed_text(30);
  const std::string b = write_mixed_text(31);
  EXPECT_TRUE(UNIT_CLOSE(30, true));
  EXPECT_TRUE(UNIT_CLOSE(31, true));
  EXPECT_TRUE(read_file("a.txt") == a);
  EXPECT_TRUE(read_file("b.txt") == b);
}

void write_in_place(int unit, const std::string& text) {
  char* at = unit_record_begin(unit, text.size());
  ASSERT_NE(at, nullptr);
  unit_record_end(std::copy(text.begin(), text.end(), at));
}

// In-place records on two units in turn, with ordinary records between
// them, a close and a rewind while a stage is lent to them.
TEST_F(Units, InPlaceRecordsOnTwoUnitsInTurn) {
  ASSERT_TRUE(UNIT_OPEN_TEXT(30, "a.txt"));
  ASSERT_TRUE(UNIT_OPEN_TEXT(31, "b.txt"));
  std::string a, b;
  for (int i = 0; i < 30000; ++i) {
    const std::string ra = "a" + std::to_string(i), rb = "b" + std::to_string(i);
    write_in_place(30, ra);
    a += ra + "\n";
    if (i % 3 == 0) {
      EXPECT_TRUE(UNIT_WRITE_TEXT(30, "plain"));
      a += "plain\n";
    }
    write_in_place(31, rb);
    b += rb + "\n";
  }
  write_in_place(30, "last");
  a += "last\n";
  EXPECT_TRUE(UNIT_CLOSE(30, true));
  write_in_place(31, "after");
  EXPECT_TRUE(UNIT_CLOSE(31, true));
  EXPECT_TRUE(read_file("a.txt") == a);
  EXPECT_TRUE(read_file("b.txt") == b + "after\n");
  // A rewind while the stage is lent: the next record replaces the file.
  ASSERT_TRUE(UNIT_OPEN_TEXT(31, "b.txt"));
  write_in_place(31, "first");
  EXPECT_TRUE(UNIT_REWIND(31));
  write_in_place(31, "again");
  EXPECT_TRUE(UNIT_CLOSE(31, true));
  EXPECT_EQ(read_file("b.txt"), "again\n");
  // No stage is lent to a closed unit.
  EXPECT_EQ(unit_record_begin(31, 4), nullptr);
}

// Two-array records (the store's log blocks) beside plain ones, read back.
TEST_F(Units, TwoArrayRecordsBesidePlainOnes) {
  ASSERT_TRUE(UNIT_OPEN_BINARY(81, "log"));
  std::vector<int> codes(100000), vals(100000);
  for (int i = 0; i < 100000; ++i) {
    codes[i] = i;
    vals[i] = -i;
  }
  const int count[1] = {100000};
  for (int block = 0; block < 3; ++block) {
    EXPECT_TRUE(UNIT_WRITE_BINARY(81, count, 1));
    EXPECT_TRUE(unit_write_binary_pair(81, codes.data(), vals.data(), 100000));
    EXPECT_TRUE(unit_write_binary_pair(81, vals.data(), codes.data(), 3));
  }
  ASSERT_TRUE(UNIT_REWIND(81));
  std::vector<int> first(100000, 7), second(100000, 7);
  for (int block = 0; block < 3; ++block) {
    int n = 0;
    ASSERT_TRUE(UNIT_READ_BINARY(81, 1, &n));
    EXPECT_EQ(n, 100000);
    ASSERT_TRUE(unit_read_binary_pair(81, first.data(), second.data(), 100000));
    EXPECT_EQ(first, codes);
    EXPECT_EQ(second, vals);
    int three[6];
    ASSERT_TRUE(unit_read_binary_pair(81, three, three + 3, 3));
    EXPECT_EQ(std::vector<int>(three, three + 6), (std::vector<int>{0, -1, -2, 0, 1, 2}));
  }
  int more = 0;
  EXPECT_FALSE(UNIT_READ_BINARY(81, 1, &more));
  // 3 blocks of (4-byte count) + (800,000 bytes) + (24 bytes), each record framed by 8 bytes.
  EXPECT_EQ(fs::file_size("log"), 3u * (12 + 800008 + 32));
  EXPECT_TRUE(UNIT_CLOSE(81, true));
}

// A two-array record that cannot be written is told once for the file.
TEST_F(Units, FailedTwoArrayRecordIsToldOnce) {
  std::vector<int> codes(100000, 1);
  std::string out = console_of([&] {
    ASSERT_TRUE(UNIT_OPEN_BINARY(81, "/dev/full"));
    EXPECT_FALSE(unit_write_binary_pair(81, codes.data(), codes.data(), 100000));
    EXPECT_FALSE(unit_write_binary_pair(81, codes.data(), codes.data(), 100000));
    EXPECT_FALSE(UNIT_CLOSE(81, true));
  });
  EXPECT_EQ(out, " *** Write error on file /dev/full\n");
}

// Units left open are closed, and their buffers written, when the program ends.
TEST_F(Units, OpenUnitsAreWrittenAtExit) {
  std::string path = dir + "/atexit.txt";
  EXPECT_EXIT(
      {
        UNIT_OPEN_TEXT(9, path);
        UNIT_WRITE_TEXT(9, "kept");
        UNIT_OPEN_TEXT(10, path + ".big");
        write_mixed_text(10);
        write_in_place(10, "end");  // the stage still lent when the program ends
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(path), "kept\n");
  ASSERT_TRUE(UNIT_OPEN_TEXT(10, path + ".expected"));
  const std::string big = write_mixed_text(10) + "end\n";
  UNIT_CLOSE(10, false);
  EXPECT_TRUE(read_file(path + ".big") == big);
}

// ---- Write failures ---------------------------------------------------------------

TEST_F(Units, WriteErrorReportedOnceAtClose) {
  std::string out = console_of([] {
    ASSERT_TRUE(UNIT_OPEN_TEXT(80, "/dev/full"));
    EXPECT_TRUE(UNIT_WRITE_TEXT(80, "buffered, fails only when written out"));
    EXPECT_FALSE(UNIT_CLOSE(80, true));
  });
  EXPECT_EQ(out, " *** Write error on file /dev/full\n");
}

TEST_F(Units, WriteErrorReportedOncePerFile) {
  const std::string record(99, 'x');
  std::string out = console_of([&] {
    ASSERT_TRUE(UNIT_OPEN_TEXT(80, "/dev/full"));
    int failed = 0;
    for (int i = 0; i < 30000; ++i) failed += UNIT_WRITE_TEXT(80, record) ? 0 : 1;
    EXPECT_GT(failed, 0);  // 3 MB through a 1 MiB buffer: the failure shows during writing
    EXPECT_FALSE(UNIT_WRITE_TEXT(80, record));
    EXPECT_FALSE(UNIT_CLOSE(80, true));
    // A new open is a new file: its failure is told again.
    ASSERT_TRUE(UNIT_OPEN_BINARY(81, "/dev/full"));
    std::vector<int> block(300000, 7);
    EXPECT_FALSE(UNIT_WRITE_BINARY(81, block.data(), 300000));
    EXPECT_FALSE(UNIT_WRITE_BINARY(81, block.data(), 300000));
    EXPECT_FALSE(UNIT_CLOSE(81, true));
  });
  EXPECT_EQ(out, " *** Write error on file /dev/full\n *** Write error on file /dev/full\n");
}

#ifndef _WIN32
// A program that ignores SIGPIPE sees a closed pipe as a failed write.
TEST_F(Units, WriteErrorOnAClosedPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::signal(SIGPIPE, SIG_IGN);
  const std::string name = "/dev/fd/" + std::to_string(fds[1]);
  std::string out = console_of([&] {
    ASSERT_TRUE(UNIT_OPEN_TEXT(80, name));
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_TRUE(UNIT_WRITE_TEXT(80, "buffered"));
    EXPECT_FALSE(UNIT_CLOSE(80, true));
  });
  EXPECT_EQ(out, " *** Write error on file " + name + "\n");
}
#endif

// Text records end with the platform's line end, whichever way they were
// written; binary records are the same bytes on every platform, CR and LF
// bytes in the values included.
TEST_F(Units, TextRecordsEndWithThePlatformLineEnd) {
#ifdef _WIN32
  const std::string eol = "\r\n";
#else
  const std::string eol = "\n";
#endif
  ASSERT_TRUE(UNIT_OPEN_TEXT(9, "records.txt"));
  UNIT_WRITE_TEXT(9, "first");
  write_in_place(9, "second");
  UNIT_WRITE_TEXT(9, "");
  ASSERT_TRUE(UNIT_CLOSE(9, true));
  EXPECT_EQ(read_bytes("records.txt"), "first" + eol + "second" + eol + eol);

  ASSERT_TRUE(UNIT_OPEN_BINARY(81, "log"));
  const int values[2] = {0x0A0D0A0D, 0x0000000A};
  EXPECT_TRUE(UNIT_WRITE_BINARY(81, values, 2));
  ASSERT_TRUE(UNIT_CLOSE(81, true));
  // Length 8, the two values, length 8 again; all little-endian.
  const std::string framing("\x08\0\0\0", 4);
  const std::string expected = framing + std::string("\x0D\x0A\x0D\x0A\x0A\0\0\0", 8) + framing;
  EXPECT_EQ(read_bytes("log"), expected);
}

// ---- Binary units -----------------------------------------------------------------

TEST_F(Units, BinaryRoundTripAndFraming) {
  ASSERT_TRUE(UNIT_OPEN_BINARY(81, "kestrel_logfile"));
  const int codes[3] = {1, -2, INT_MAX};
  const float xy[2] = {1.5f, -0.25f};
  EXPECT_TRUE(UNIT_WRITE_BINARY(81, codes, 3));
  EXPECT_TRUE(UNIT_WRITE_BINARY(81, xy, 2));
  EXPECT_TRUE(UNIT_WRITE_BINARY(81, codes, 0));
  ASSERT_TRUE(UNIT_REWIND(81));
  int ci[3] = {};
  float cf[2] = {};
  EXPECT_TRUE(UNIT_READ_BINARY(81, 3, ci));
  EXPECT_TRUE(UNIT_READ_BINARY(81, 2, cf));
  EXPECT_TRUE(UNIT_READ_BINARY(81, 0, ci));
  EXPECT_EQ(std::vector<int>(ci, ci + 3), std::vector<int>(codes, codes + 3));
  EXPECT_EQ(cf[0], 1.5f);
  EXPECT_EQ(cf[1], -0.25f);
  EXPECT_FALSE(UNIT_READ_BINARY(81, 1, ci));  // no record left
  EXPECT_TRUE(UNIT_CLOSE(81, true));
  // Each record: its length in bytes (4-byte integer), the values, the length again.
  EXPECT_EQ(fs::file_size("kestrel_logfile"), (4 + 12 + 4) + (4 + 8 + 4) + (4 + 4));
  std::string bytes = read_bytes("kestrel_logfile");
  int head = 0, tail = 0;
  std::memcpy(&head, bytes.data(), 4);
  std::memcpy(&tail, bytes.data() + 16, 4);
  EXPECT_EQ(head, 12);
  EXPECT_EQ(tail, 12);
}

TEST_F(Units, ShortAndLongRecords) {
  ASSERT_TRUE(UNIT_OPEN_BINARY(81, "log"));
  const int two[2] = {1, 2};
  const int four[4] = {5, 6, 7, 8};
  const int one[1] = {9};
  UNIT_WRITE_BINARY(81, two, 2);
  UNIT_WRITE_BINARY(81, four, 4);
  UNIT_WRITE_BINARY(81, one, 1);
  UNIT_REWIND(81);
  int v[3] = {-1, -1, -1};
  EXPECT_FALSE(UNIT_READ_BINARY(81, 3, v));  // short: skipped, nothing stored
  EXPECT_EQ(v[0], -1);
  EXPECT_TRUE(UNIT_READ_BINARY(81, 3, v));  // longer than asked: the rest is skipped
  EXPECT_EQ(std::vector<int>(v, v + 3), (std::vector<int>{5, 6, 7}));
  EXPECT_TRUE(UNIT_READ_BINARY(81, 1, v));
  EXPECT_EQ(v[0], 9);
  UNIT_CLOSE(81, true);

  // A file cut inside its last record: the read fails, and a write then
  // takes the damaged record's place.
  fs::resize_file("log", fs::file_size("log") - 2);
  ASSERT_TRUE(UNIT_OPEN_BINARY(81, "log"));
  EXPECT_TRUE(UNIT_READ_BINARY(81, 2, v));
  EXPECT_TRUE(UNIT_READ_BINARY(81, 4, v));
  EXPECT_FALSE(UNIT_READ_BINARY(81, 1, v));
  EXPECT_FALSE(UNIT_READ_BINARY(81, 1, v));
  const int ten[1] = {10};
  EXPECT_TRUE(UNIT_WRITE_BINARY(81, ten, 1));
  UNIT_REWIND(81);
  EXPECT_TRUE(UNIT_READ_BINARY(81, 2, v));
  EXPECT_TRUE(UNIT_READ_BINARY(81, 4, v));
  EXPECT_TRUE(UNIT_READ_BINARY(81, 1, v));
  EXPECT_EQ(v[0], 10);
  EXPECT_FALSE(UNIT_READ_BINARY(81, 1, v));
  UNIT_CLOSE(81, false);
  EXPECT_FALSE(fs::exists("log"));
}

// An existing file is reused: its records can be read until the first
// write, which replaces everything after the position written at.
TEST_F(Units, BinaryFileReusedThenReplaced) {
  const int a[2] = {1, 2}, b[2] = {3, 4}, c[1] = {5};
  ASSERT_TRUE(UNIT_OPEN_BINARY(81, "kestrel_logfile"));
  UNIT_WRITE_BINARY(81, a, 2);
  UNIT_WRITE_BINARY(81, b, 2);
  UNIT_CLOSE(81, true);
  auto old_size = fs::file_size("kestrel_logfile");

  ASSERT_TRUE(UNIT_OPEN_BINARY(81, "kestrel_logfile"));
  int v[2] = {};
  EXPECT_TRUE(UNIT_READ_BINARY(81, 2, v));
  EXPECT_EQ(v[1], 2);
  EXPECT_TRUE(UNIT_WRITE_BINARY(81, c, 1));  // after the first record
  UNIT_REWIND(81);
  EXPECT_TRUE(UNIT_READ_BINARY(81, 2, v));
  EXPECT_TRUE(UNIT_READ_BINARY(81, 1, v));
  EXPECT_EQ(v[0], 5);
  EXPECT_FALSE(UNIT_READ_BINARY(81, 1, v));
  UNIT_CLOSE(81, true);
  EXPECT_LT(fs::file_size("kestrel_logfile"), old_size);

  ASSERT_TRUE(UNIT_OPEN_BINARY(81, "kestrel_logfile"));
  UNIT_WRITE_BINARY(81, b, 2);  // at the start: the old records are gone
  UNIT_CLOSE(81, true);
  EXPECT_EQ(fs::file_size("kestrel_logfile"), 4u + 8u + 4u);
}

// The log file's pattern: blocks written, rewound and read to the end, then
// more blocks appended after the last.
TEST_F(Units, AppendAfterReadingToTheEnd) {
  ASSERT_TRUE(UNIT_OPEN_BINARY(81, "kestrel_logfile"));
  UNIT_REWIND(81);
  std::vector<int> block(100000);
  for (int i = 0; i < 100000; ++i) block[static_cast<std::size_t>(i)] = i;
  UNIT_WRITE_BINARY(81, block.data(), 100000);
  UNIT_REWIND(81);
  std::vector<int> got(100000);
  EXPECT_TRUE(UNIT_READ_BINARY(81, 100000, got.data()));
  EXPECT_EQ(got, block);
  const int more[1] = {42};
  EXPECT_TRUE(UNIT_WRITE_BINARY(81, more, 1));
  UNIT_REWIND(81);
  EXPECT_TRUE(UNIT_READ_BINARY(81, 100000, got.data()));
  int v[1] = {};
  EXPECT_TRUE(UNIT_READ_BINARY(81, 1, v));
  EXPECT_EQ(v[0], 42);
  UNIT_CLOSE(81, false);
}

// Windows: making a symbolic link takes a privilege programs do not have,
// and the run-time has no way to refuse one.
#ifndef _WIN32
TEST_F(Units, BinaryOpenRefusesASymbolicLink) {
  write_bytes("victim", "precious\n");
  fs::create_symlink("victim", "kestrel_logfile");
  EXPECT_FALSE(UNIT_OPEN_BINARY(81, "kestrel_logfile"));
  EXPECT_FALSE(UNIT_IS_OPEN(81));
  EXPECT_EQ(read_file("victim"), "precious\n");
  // A text file the program names is its own choice: a link is followed.
  ASSERT_TRUE(UNIT_OPEN_TEXT(2, "kestrel_logfile"));
  UNIT_WRITE_TEXT(2, "through the link");
  UNIT_CLOSE(2, true);
  EXPECT_EQ(read_file("victim"), "through the link\n");
}

#endif

}  // namespace
