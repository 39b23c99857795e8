// The harness itself, on PROBE.COM: what the DOS tests read of a run is
// what the program did, not what the harness made of it.
#include <gtest/gtest.h>

#include "tests/dos/dosbox_session.h"

namespace quillmar::testing {
namespace {

class DosHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = dos_missing(false); !why.empty()) GTEST_SKIP() << why;
  }
  DosBox dos;
};

TEST_F(DosHarness, PassesTheTailAsItStandsAndKeepsTheStatusTheScreenAndTheCursor) {
  // DOSBox's shell drops blanks at the end of a batch line, none before.
  int run = dos.run_probe("   two  words", "/F10,12 /E3");
  dos.start();
  DosScreen screen = dos.screen(run);
  EXPECT_EQ(screen.exec_error, 0);
  EXPECT_EQ(screen.status, 13);  // the tail's length
  EXPECT_EQ(screen.ended_how, 0);
  EXPECT_EQ(screen.columns, 80);
  EXPECT_EQ(screen.rows, 25);
  EXPECT_EQ(screen.cursor, (ScreenPosition{3, 7}));
  EXPECT_EQ(screen.lines[0], "old line 1");
  EXPECT_EQ(screen.lines[1], "old    two  words");
  EXPECT_EQ(screen.lines[2], "");
  EXPECT_EQ(screen.lines[24], "old line 25");
  EXPECT_EQ(screen.attributes[1].substr(0, 4), std::string(4, '\x1e'));
  EXPECT_EQ(screen.attributes[1].substr(4, 13), std::string(13, '\x03'));
  EXPECT_EQ(screen.attributes[2], std::string(80, '\x1e'));
}

TEST_F(DosHarness, SetsFortyColumnsAndRunsSeveralProgramsInOneStart) {
  int wide = dos.run_probe("");
  int narrow = dos.run_probe(" x", "/40");
  int missing = dos.run("NOSUCH.COM", "", "");
  dos.start();
  EXPECT_EQ(dos.screen(wide).columns, 80);
  EXPECT_EQ(dos.screen(wide).status, 0);
  DosScreen screen = dos.screen(narrow);
  EXPECT_EQ(screen.columns, 40);
  EXPECT_EQ(screen.rows, 25);
  EXPECT_EQ(screen.status, 2);
  EXPECT_EQ(screen.lines[1], "     x");
  EXPECT_EQ(screen.attributes[0], std::string(40, '\x07'));  // as the mode set cleared it
  EXPECT_EQ(dos.screen(missing).exec_error, 2);              // file not found
}

}  // namespace
}  // namespace quillmar::testing
