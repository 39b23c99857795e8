// The console writer on a display in memory: where text lands, when the
// screen scrolls, the usage screen and the failure report, and the plain text
// that standard error gets when there is no terminal.
#include "driver/console_writer.h"

#include <gtest/gtest.h>

#include "tests/support/usage_at_40.h"

#include <string>
#include <vector>

#include "driver/failure_report.h"
#include "driver/program.h"
#include "driver/usage_screen.h"
#include "tests/support/memory_display.h"
#include "tests/support/memory_error_output.h"
#include "tests/support/memory_file_system.h"

namespace quillmar {

// googletest finds this by argument-dependent lookup, which does not look into the unnamed
// namespace below; moved there, it would no longer be used for failure messages.
static void PrintTo(const Position& at, std::ostream* out) {
  *out << "line " << at.line << ", column " << at.column;
}

namespace {

struct Screen {
  // With `present` false there is no terminal, and what the console shows goes to `plain` instead
  // of the display.
  Screen(int width, int height, Position cursor, bool present = true)
      : display(width, height, cursor, present) {}

  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    for (int line = 1; line <= display.height(); ++line) lines.push_back(display.text(line));
    return lines;
  }
  // Ends the run and gives where the visible cursor was left.
  Position finish() {
    // The display has a final cursor to give once the console has finished, so this comes after
    // the last text of a test.
    console.finish();
    return display.final_cursor();
  }
  // Lines 1 to height hold "line N".
  void fill() {
    // The text is put into the display directly and not through the console, so filling does not
    // move the cursor the test has chosen.
    for (int line = 1; line <= display.height(); ++line)
      display.set_text(line, "line " + std::to_string(line));
  }

  MemoryDisplay display;
  MemoryErrorOutput plain;
  // Declared after the display and the error output because it is built from both: members are
  // constructed in order of declaration and destroyed in reverse.
  ConsoleWriter console{display, plain};
};

void expect_written_in_light_grey_on_black(const MemoryDisplay& display) {
  for (int line = 1; line <= display.height(); ++line)
    for (int column = 1; column <= display.width(); ++column) {
      const MemoryDisplay::Cell& cell = display.cell({line, column});
      // A cell still holding '\0' was not written and is passed over, so this says nothing about
      // how much of the screen was written.
      if (cell.character != '\0') {
        EXPECT_EQ(cell.colours, kLightGreyOnBlack) << "line " << line << ", column " << column;
      }
    }
}

TEST(PrintText, StartsOnANewLineWhenTheTextDoesNotFitTheRestOfTheLine) {
  struct Case {
    const char* name;
    Position cursor;
    std::vector<std::string> texts;
    std::vector<std::string> lines;  // of a display 10 wide and 6 high
    Position after;
  } cases[] = {
      {"the width at column 1 fills the line", {1, 1}, {"0123456789"}, {"0123456789"}, {2, 1}},
      {"exactly the rest of the line", {1, 4}, {"abcdefg"}, {"   abcdefg"}, {2, 1}},
      {"one more than the rest", {1, 5}, {"abcdefg"}, {"", "abcdefg"}, {2, 8}},
      {"longer than the width at column 1",
       {1, 1},
       {"0123456789AB"},
       {"", "0123456789", "AB"},
       {3, 3}},
      {"short texts one after the other",
       {2, 1},
       {"abcd", "efgh", "ij"},
       {"", "abcdefghij"},
       {3, 1}},
      {"the third does not fit", {2, 1}, {"abcd", "efgh", "ijk"}, {"", "abcdefgh", "ijk"}, {3, 4}},
      {"an empty text moves nothing", {4, 3}, {""}, {}, {4, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen(10, 6, c.cursor);
    // The texts go through one console, so each starts where the one before ended: after "abcd"
    // and "efgh" two cells are left, too few for "ijk".
    for (const std::string& text : c.texts) screen.console.print_text(text);
    std::vector<std::string> lines = c.lines;
    // A case lists its lines down to the last one with text; the rest of the six are expected to
    // be empty.
    lines.resize(6);
    EXPECT_EQ(screen.lines(), lines);
    EXPECT_EQ(screen.finish(), c.after);
    expect_written_in_light_grey_on_black(screen.display);
  }
}

TEST(PrintText, ATextOfTheWidthFollowedByALineEndLeavesAnEmptyLine) {
  Screen screen(10, 6, {1, 1});
  screen.console.print_text("0123456789");
  screen.console.screen_line_end();
  screen.console.print_text("next");
  EXPECT_EQ(screen.lines(), (std::vector<std::string>{"0123456789", "", "next", "", "", ""}));
  EXPECT_EQ(screen.display.cell({2, 1}).character, '\0');  // never written
}

TEST(WriteText, ContinuesOnTheNextLineWithoutCheckingTheFit) {
  Screen screen(10, 6, {1, 5});
  screen.console.write_text("abcdefg");
  EXPECT_EQ(screen.lines(), (std::vector<std::string>{"    abcdef", "g", "", "", "", ""}));
  EXPECT_EQ(screen.finish(), (Position{2, 2}));
}

TEST(PrintText, WritingIntoTheLastCellOfTheBottomLineScrolls) {
  Screen screen(10, 6, {6, 7});
  screen.fill();
  screen.console.print_text("wxyz");
  EXPECT_EQ(screen.lines(),
            (std::vector<std::string>{"line 2", "line 3", "line 4", "line 5", "", "line 6wxyz"}));
  EXPECT_EQ(screen.finish(), (Position{5, 1}));
}

// Lines 1 to height-2 move down; height-1 scrolls; the bottom line scrolls
// and moves up; the bottom line itself never moves.
TEST(ScreenLineEnd, MovesDownOrScrollsTheLinesAboveTheBottomLine) {
  struct Case {
    int height;
    int line;
    Position after;
    bool scrolls;
  } cases[] = {
      {25, 1, {2, 1}, false},  {25, 23, {24, 1}, false}, {25, 24, {24, 1}, true},
      {25, 25, {24, 1}, true}, {24, 22, {23, 1}, false}, {24, 23, {23, 1}, true},
      {24, 24, {23, 1}, true}, {3, 1, {2, 1}, false},    {3, 2, {2, 1}, true},
      {3, 3, {2, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("height " + std::to_string(c.height) + ", line " + std::to_string(c.line));
    // The cursor starts in column 7, so a case passes only if the line end also goes back to
    // column 1.
    Screen screen(10, c.height, {c.line, 7});
    screen.fill();
    screen.console.screen_line_end();
    for (int line = 1; line < c.height - 1; ++line)
      EXPECT_EQ(screen.display.text(line), "line " + std::to_string(c.scrolls ? line + 1 : line));
    EXPECT_EQ(screen.display.text(c.height - 1),
              c.scrolls ? "" : "line " + std::to_string(c.height - 1));
    EXPECT_EQ(screen.display.text(c.height), "line " + std::to_string(c.height));
    if (c.scrolls) {
      // The line that a scroll empties must have the writer's colours across its full width,
      // whatever stood there before.
      for (int column = 1; column <= 10; ++column)
        EXPECT_EQ(screen.display.cell({c.height - 1, column}).colours, kLightGreyOnBlack);
    }
    EXPECT_EQ(screen.finish(), c.after);
  }
}

TEST(UsageLines, TheQuotedLinesAreExactAndNoLineIsLongerThan79) {
  const std::vector<std::pair<int, std::string>> quoted = {
      {2, ""},
      {6, ""},
      {7, "The purpose of this utility is to read your Binkley log file and change the"},
      {8, "date of all newly uploaded files to the current date.  In this way, any"},
      {9, "file list of newly uploaded files generated will actually contain all of the"},
      {10, "new files.  The utility reads your log file, changes the dates of newly"},
      {11, "uploaded files, and mark your log file to avoid re-dating the same files the"},
      {12, "next time you run the program."},
      {13, ""},
      {14, "The command you use to run this program is:"},
      {15, ""},
      {16, "                    QUILLMAR [FILENAME]"},
      {17, ""},
      {18, "where [FILENAME] is the fully qualified name of your Binkley log file."},
      {19, ""},
      {20, "Example:            QUILLMAR C:\\BINKLEY\\BINKLEY.LOG"},
      {21, ""},
      {22, "This program is not guaranteed to work in any way.  Use it at your own risk."},
  };
  // The table counts lines from 1 as the screen does, the array from 0.
  for (const auto& [line, text] : quoted) EXPECT_EQ(kUsageLines[line - 1], text) << "line " << line;
  for (int line : {1, 3, 4, 5, 23}) {
    EXPECT_FALSE(kUsageLines[line - 1].empty()) << "line " << line;
    // With at most 79 characters a line stops short of column 80. A line of 80 would move the
    // cursor on by itself, and the line end after it would leave an empty line.
    EXPECT_LE(kUsageLines[line - 1].size(), 79u) << "line " << line;
  }
  EXPECT_NE(kUsageLines[0].find("QUILLMAR"), std::string_view::npos);
  EXPECT_NE(kUsageLines[0].find("the QUILLMAR authors"), std::string_view::npos);
  EXPECT_NE(kUsageLines[0].find("MIT"), std::string_view::npos);
  // Each byte is printable ASCII, so the size of a line is also the number of columns it takes.
  for (std::string_view line : kUsageLines)
    for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << line;
}

TEST(UsageScreen, At80By25ShowsTheLinesOnLines1To23) {
  Screen screen(80, 25, {25, 1});
  screen.fill();
  show_usage_screen(screen.console);
  std::vector<std::string> expected(kUsageLines.begin(), kUsageLines.end());
  expected.resize(25);
  EXPECT_EQ(screen.lines(), expected);
  EXPECT_EQ(screen.finish(), (Position{23, 1}));
  // Cleared: every cell was written, the blanks of lines 24 and 25 too.
  for (int line = 1; line <= 25; ++line)
    for (int column = 1; column <= 80; ++column)
      ASSERT_NE(screen.display.cell({line, column}).character, '\0');
  expect_written_in_light_grey_on_black(screen.display);
}

TEST(UsageScreen, At40By25WrapsScrollsAndLeavesTheCursorOnLine23) {
  // An assertion that stops the test, since a wrapped last line would make each comparison below
  // fail for a reason that has nothing to do with scrolling.
  ASSERT_LT(kUsageLines[22].size(), 40u) << "the lines below assume the last line fits";
  Screen screen(40, 25, {25, 1});
  show_usage_screen(screen.console);
  // Lines 10 to 25; the lines above them depend on how the first lines wrap.
  std::vector<std::string> expected = testing::usage_lines_10_to_25_at_width_40();
  std::vector<std::string> lines = screen.lines();
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 9, lines.end()), expected);
  EXPECT_EQ(screen.finish(), (Position{23, 1}));
  expect_written_in_light_grey_on_black(screen.display);
}

TEST(UsageScreen, At80By24TheCursorStandsWhereTheLastLineIs) {
  Screen screen(80, 24, {24, 1});
  show_usage_screen(screen.console);
  std::vector<std::string> expected(kUsageLines.begin() + 1, kUsageLines.end());
  expected.resize(24);
  EXPECT_EQ(screen.lines(), expected);
  EXPECT_EQ(screen.finish(), (Position{22, 1}));
}

// Whatever the size, the cursor ends at the start of the last usage line.
TEST(UsageScreen, TheCursorEndsOnTheLastUsageLine) {
  struct Case {
    int width;
    int height;
    int line;
  } cases[] = {
      {80, 25, 23}, {80, 24, 22}, {40, 25, 23}, {80, 30, 23}, {132, 50, 23},
      {80, 4, 2},   {40, 30, 28}, {60, 50, 43}, {79, 25, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
    Screen screen(c.width, c.height, {c.height, 1});
    show_usage_screen(screen.console);
    int last = 0;
    for (int line = 1; line <= c.height; ++line) {
      if (screen.display.text(line) == kUsageLines[22]) last = line;
    }
    EXPECT_EQ(last, c.line);
    EXPECT_EQ(screen.finish(), (Position{last, 1}));
  }
}

TEST(FailureReportText, EachNumberHasASignPositionAndATrailingBlank) {
  // The two blanks after 53 are the number's trailing blank and the one before "at"; the blank
  // before 53 is its sign position.
  EXPECT_EQ(ReportText(Stop{Error::no_such_file, Step::open_received, {}}).text(),
            "Error 53  at pgm-ctr: 12 ");
  EXPECT_EQ(ReportText(Stop{Error::no_such_file, Step::open_received, {}}).text().size(), 25u);
  EXPECT_EQ(ReportText(Stop{Error::no_such_file, Step::open_log, {}}).text(),
            "Error 53  at pgm-ctr: 1 ");
  EXPECT_EQ(ReportText(Stop{Error::device_has_no_position, Step::ask_received_position, {}}).text(),
            "Error 5  at pgm-ctr: 13 ");
  // No error has it, but an exit status can be no wider.
  EXPECT_EQ(
      ReportText(Stop{static_cast<Error>(kHighestErrorNumber), Step::flush_directories, {}}).text(),
      "Error 255  at pgm-ctr: 36 ");
}

TEST(FailureReport, StandsOnTheLineBelowTheCursor) {
  const std::string report = "Error 53  at pgm-ctr: 12";  // trailing blank dropped by text()
  struct Case {
    const char* name;
    Position cursor;
    bool blank_line;  // the cursor's line is left empty before the report
    std::vector<std::string> lines;
    Position after;
  } cases[] = {
      {"after text",
       {3, 7},
       false,
       {"line 1", "line 2", "line 3", report, "line 5", "line 6"},
       {4, 26}},
      {"on an empty line",
       {3, 1},
       true,
       {"line 1", "line 2", "", report, "line 5", "line 6"},
       {4, 26}},
      {"on line 5 of 6",
       {5, 7},
       false,
       {"line 2", "line 3", "line 4", "line 5", report, "line 6"},
       {5, 26}},
      {"on the bottom line",
       {6, 7},
       false,
       {"line 2", "line 3", "line 4", "line 5", report, "line 6"},
       {5, 26}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen(80, 6, c.cursor);
    screen.fill();
    if (c.blank_line) screen.display.set_text(c.cursor.line, "      ");
    show_failure_report(screen.console, Stop{Error::no_such_file, Step::open_received, {}},
                        RunNames{});
    EXPECT_EQ(screen.lines(), c.lines);
    EXPECT_EQ(screen.finish(), c.after);
    int report_line = c.after.line;
    // Column 25 is the trailing blank, which text() drops, so its colour is the sign that it was
    // written.
    for (int column = 1; column <= 25; ++column)
      EXPECT_EQ(screen.display.cell({report_line, column}).colours, kLightGreyOnBlack);
  }
}

TEST(FailureReport, ReachingTheLastColumnContinuesOnTheNextLine) {
  Screen screen(20, 6, {1, 15});
  show_failure_report(screen.console, Stop{Error::no_such_file, Step::open_received, {}},
                      RunNames{});
  EXPECT_EQ(screen.lines(),
            (std::vector<std::string>{"", "Error 53  at pgm-ctr", ": 12", "", "", ""}));
  EXPECT_EQ(screen.finish(), (Position{3, 6}));
}

TEST(ConsoleWriter, ARunThatShowsNothingNeverOpensTheDisplay) {
  MemoryFileSystem fs;
  fs.add_file("bink.log", "+ 22 Dec 13:00:00 BINK Session with 1:234/5\r\n");
  MemoryDisplay display(80, 25, {7, 30});
  MemoryErrorOutput plain;
  // The log names no received file, so the run ends with status 0 and has nothing to show.
  EXPECT_EQ(run_program("bink.log", fs, display, plain), 0);
  EXPECT_EQ(display.times_opened(), 0);
  EXPECT_FALSE(display.closed());
  EXPECT_EQ(plain.text(), "");
}

TEST(ConsoleWriter, TheDisplayIsOpenedOnceAndTheCursorTakenThen) {
  MemoryFileSystem fs;
  MemoryDisplay display(80, 25, {7, 30});
  MemoryErrorOutput plain;
  EXPECT_EQ(run_program("missing.log", fs, display, plain), 53);
  EXPECT_EQ(display.times_opened(), 1);
  EXPECT_EQ(display.text(8), "Error 53  at pgm-ctr: 1");
  // The reason line is for standard error alone.
  EXPECT_EQ(display.text(9), "");
  EXPECT_TRUE(display.closed());
  EXPECT_EQ(display.final_cursor(), (Position{8, 25}));
  EXPECT_EQ(plain.text(), "");
}

// Text for the screen device: a carriage return goes to column 1, a line
// feed is a line end.
TEST(ConsoleWriter, ShowsScreenDeviceBytes) {
  Screen screen(10, 6, {2, 5});
  screen.console.show("ab\r\ncd\rX\n\r\n0123456789e");
  // The line end after the full line 5 of 6 scrolled the screen.
  EXPECT_EQ(screen.lines(), (std::vector<std::string>{"    ab", "Xd", "", "0123456789", "e", ""}));
  EXPECT_EQ(screen.finish(), (Position{5, 2}));
}

// Without a terminal the text goes to standard error as plain lines.
// The report's characters and a line feed; then the reason line.
TEST(PlainText, TheReportIsFollowedByTheReasonLine) {
  std::string line = "+ 22 Dec 13:00:01 BINK Received-ZMod in/REPORT.TXT";
  Screen screen(80, 25, {10, 5}, false);
  // The stop holds the numbers and the refusal but no file name; the name in the reason line comes
  // out of the log line passed in RunNames.
  show_failure_report(
      screen.console,
      Stop{Error::no_such_file, Step::open_received, refused(Refusal::file_not_found)},
      RunNames{"bink.log", {}, line});
  screen.console.finish();
  EXPECT_EQ(screen.plain.text(),
            "Error 53  at pgm-ctr: 12 \nquillmar: in/REPORT.TXT: No such file or directory\n");
}

TEST(PlainText, TheUsageScreenIsItsLinesEachWithALineFeedUnwrapped) {
  // A display of width 40 would wrap these lines; the plain output takes no notice of width or
  // cursor.
  Screen screen(40, 25, {10, 5}, false);
  show_usage_screen(screen.console);
  screen.console.finish();
  std::string expected;
  for (std::string_view line : kUsageLines) expected += std::string(line) + "\n";
  EXPECT_EQ(screen.plain.text(), expected);
  // The display was not opened, so there is nothing to close either.
  EXPECT_FALSE(screen.display.closed());
}

TEST(PlainText, NothingShownWritesNothing) {
  Screen screen(80, 25, {10, 5}, false);
  // Finishing alone must not open the display or write an empty line.
  screen.console.finish();
  EXPECT_EQ(screen.plain.text(), "");
  EXPECT_EQ(screen.display.times_opened(), 0);
}

}  // namespace
}  // namespace quillmar
