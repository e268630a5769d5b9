// The conditions that end the program by default, heard instead by a
// program that chose to go on: a C++ exception, or a C handler through the
// entry points; and the library's messages handed to a handler.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "libPlt.h"
#include "test_support.h"

extern "C" void colorspectrumtrp_(const int* ncols, const int* nbase, const int* irgbbase, const float* colwidth);

namespace {

// Two spectrum calls that cannot build a spectrum: band centres that do not
// increase (widths 1 and -3 put the second centre at 0 - 1 = -1, behind
// the first at 0), and more base colours than the working lists hold.
struct Ending {
  const char* what;
  int nbase;
  std::vector<int> rgb;
  std::vector<float> width;
  std::string message;
};

std::vector<Ending> endings() {
  return {
      {"centres", 2, {255, 0, 0, 0, 0, 255}, {1.0f, -3.0f}, "COLORSPECTRUM: Non-monotonic color axis. Check COLWIDTH."},
      {"overflow", 257, std::vector<int>(3 * 257, 0), std::vector<float>(257, 1.0f),
       "COLORSPECTRUM: Local IRGBBASE array overflow."},
  };
}

std::vector<std::string> heard_messages;
std::vector<std::pair<std::string, int>> heard_stops;

void hear_message(const char* message) { heard_messages.emplace_back(message); }
void hear_stop(const char* message, int status) { heard_stops.emplace_back(message, status); }

class ProgramEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir("program_end");
    fresh_default_colors();
    heard_messages.clear();
    heard_stops.clear();
  }
  void TearDown() override {
    plt_throw_on_stop(false);
    plt_set_stop_handler(nullptr);
    plt_set_message_handler(nullptr);
  }
};

TEST_F(ProgramEnd, ACppProgramGetsPltErrorAndTheTableIsUntouched) {
  plt_throw_on_stop(true);
  for (const Ending& e : endings()) {
    int before = 0;
    GETNUMCOLOR(before);
    try {
      COLORSPECTRUMTRP(10, e.nbase, e.rgb.data(), e.width.data());
      ADD_FAILURE() << e.what << ": no PltError";
    } catch (const PltError& error) {
      EXPECT_EQ(error.what(), e.message) << e.what;
      EXPECT_EQ(error.status, 1) << e.what;  // the status the program would have ended with
    }
    int after = 0;
    GETNUMCOLOR(after);
    EXPECT_EQ(after, before) << e.what << ": a spectrum that failed adds no colours";
  }
}

TEST_F(ProgramEnd, ACHandlerHearsTheMessageAndTheEntryPointReturns) {
  plt_set_stop_handler(hear_stop);
  for (const Ending& e : endings()) {
    const int ncols = 10;
    // Nothing on the console: the handler is told instead.
    EXPECT_EQ(output_of([&] { colorspectrumtrp_(&ncols, &e.nbase, e.rgb.data(), e.width.data()); }), "")
        << e.what;
  }
  ASSERT_EQ(heard_stops.size(), 2u);
  EXPECT_EQ(heard_stops[0], (std::pair<std::string, int>{endings()[0].message, 1}));
  EXPECT_EQ(heard_stops[1], (std::pair<std::string, int>{endings()[1].message, 1}));
}

TEST_F(ProgramEnd, AnExceptionAtAnEntryPointWithoutAHandlerIsToldOnTheConsole) {
  // A Fortran program cannot catch: the entry point writes the message as
  // the default would have, and the program goes on.
  plt_throw_on_stop(true);
  const Ending e = endings()[0];
  const int ncols = 10;
  EXPECT_EQ(output_of([&] { colorspectrumtrp_(&ncols, &e.nbase, e.rgb.data(), e.width.data()); }),
            " " + e.message + "\n");
}

TEST_F(ProgramEnd, PlcloseFinishesThePostScriptFileAfterTheCondition) {
  plt_throw_on_stop(true);
  PLINITIALIZE();
  output_of([] { PLOPEN(0.0f, 0, 2); });
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(5.0f, 1.0f, 2);
  const Ending e = endings()[0];
  EXPECT_THROW(COLORSPECTRUMTRP(10, e.nbase, e.rgb.data(), e.width.data()), PltError);
  PLOTABS(5.0f, 5.0f, 2);  // the plot goes on
  PLCLOSE();
  const std::string ps = read_file("plot.ps");
  // (5, 5) inches: 72 x 5 + 10 = 370 points, 3700 tenths, two I5 fields.
  EXPECT_NE(ps.find("\n 3700  3700 L\n"), std::string::npos) << ps;
  EXPECT_TRUE(ps.ends_with("%%Trailer\n%%Pages:    1\n")) << ps.substr(ps.size() > 80 ? ps.size() - 80 : 0);
}

TEST_F(ProgramEnd, LibraryMessagesGoToTheMessageHandlerTheProgramsOwnRecordsDoNot) {
  plt_set_message_handler(hear_message);
  const std::string printed = output_of([] {
    NEWCOLOR(9999);
    CONSOLE_WRITE("the program's own record");
  });
  EXPECT_EQ(printed, " the program's own record\n");
  ASSERT_EQ(heard_messages.size(), 1u);
  // The free-format record without its leading blank: the text, then the
  // two integer items, 12 columns each.
  EXPECT_EQ(heard_messages[0], "NEWCOLOR: color index out of bounds:         9999          10");
}

}  // namespace
