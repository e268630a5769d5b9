// The public console dialogue of libPlt.h, used as a program outside the
// library uses it: only the public header.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "libPlt.h"
#include "test_support.h"

namespace {

std::string console_of(const std::function<void()>& action) {
  ::testing::internal::CaptureStdout();
  action();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// A free-format record starts with one blank; a record is written as
// given; a prompt leaves the cursor on its line (no line end).
TEST(ConsoleDialogue, RecordsAndPrompt) {
  EXPECT_EQ(console_of([] { CONSOLE_WRITE("Hit return to proceed..."); }), " Hit return to proceed...\n");
  EXPECT_EQ(console_of([] { CONSOLE_RECORD(""); }), "\n");
  EXPECT_EQ(console_of([] { CONSOLE_RECORD(" R G B  = "); }), " R G B  = \n");
  EXPECT_EQ(console_of([] { CONSOLE_PROMPT(" point 1: "); }), " point 1: ");
}

// An answer is the first `length` characters of its line: "12345" read
// with 4 gives 1234; blank gives the default; letters or the end of input
// give false and leave the value alone.
TEST(ConsoleDialogue, IntegerAnswers) {
  feed_stdin("12\n\n12345\n  -3\nzz\n2.5\n");
  struct Case {
    int length, fallback;
    bool ok;
    int value;
  } cases[] = {
      {4, 64, true, 12}, {4, 64, true, 64}, {4, 64, true, 1234}, {4, 64, true, -3},
      {4, 64, false, -99}, {4, 64, false, -99}, {4, 64, false, -99},  // the last: end of input
  };
  for (const Case& c : cases) {
    int value = -99;
    EXPECT_EQ(CONSOLE_READ_INT(c.length, c.fallback, value), c.ok) << c.value;
    EXPECT_EQ(value, c.value);
  }
}

// A length beyond the line takes the whole line, however large (the most
// positive length is no buffer to make); a length of 0 or less takes no
// character, a blank answer: the default.
// The answer takes no memory in proportion to the length: the process's
// peak resident size grows by far less than the 2 GB such a text would be.
TEST(ConsoleDialogue, IntegerAnswerLengthBeyondTheLine) {
  feed_stdin("12\n7\n7\n");
#ifndef _WIN32
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
#endif
  for (const int length : {INT_MAX, 0, -5}) {
    int value = -99;
    EXPECT_TRUE(CONSOLE_READ_INT(length, 64, value)) << length;
    EXPECT_EQ(value, length > 0 ? 12 : 64) << length;
  }
#ifndef _WIN32
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kB";
#endif
}

TEST(ConsoleDialogue, TextAnswers) {
  feed_stdin("blue\n");
  std::array<char, 6> text;
  ASSERT_TRUE(CONSOLE_READ(text));
  EXPECT_EQ(std::string_view(text.data(), text.size()), "blue  ");
  EXPECT_FALSE(CONSOLE_READ(text));
  EXPECT_EQ(std::string_view(text.data(), text.size()), "      ");
}

// Outcomes 0 (all read), 1 (not a number), 2 (the text ended first).
TEST(ConsoleDialogue, NumbersFromText) {
  int v[3] = {0, 0, 0};
  EXPECT_EQ(READ_INTS("1, 2 3", v, 3), 0);
  EXPECT_EQ(v[0] + v[1] + v[2], 6);
  EXPECT_EQ(READ_INTS("4 x", v, 2), 1);
  EXPECT_EQ(READ_INTS("5   ", v, 2), 2);
  float r[2] = {0.0f, 0.0f};
  EXPECT_EQ(READ_REALS("abs", r, 2), 1);
  EXPECT_EQ(READ_REALS(" 2.5,-1 ", r, 2), 0);
  EXPECT_EQ(r[0], 2.5f);
  EXPECT_EQ(r[1], -1.0f);
}

// An Iw field of the text's length: right-aligned, or w asterisks when the
// digits and sign need more columns.
TEST(ConsoleDialogue, IntegerFields) {
  struct Case {
    int value;
    std::size_t width;
    const char* text;
  } cases[] = {{85, 4, "  85"}, {7, 1, "7"}, {-12, 3, "-12"}, {-123, 3, "***"}, {12345, 4, "****"}};
  for (const Case& c : cases) {
    std::array<char, 8> text;
    text.fill('#');
    FIELD_I(c.value, std::span<char>(text.data(), c.width));
    EXPECT_EQ(std::string_view(text.data(), c.width), c.text) << c.value;
    EXPECT_EQ(text[c.width], '#') << "nothing written past the text";
  }
}

}  // namespace
