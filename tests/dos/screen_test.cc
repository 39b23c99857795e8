// QUILLMAR.COM on DOS's text screen: the BIOS and the screen's memory, read
// back by the harness after the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/usage_screen.h"
#include "tests/dos/dos_test.h"
#include "tests/support/files.h"
#include "tests/support/screen_checks.h"
#include "tests/support/usage_at_40.h"

namespace quillmar::testing {
namespace {

// Each row is compared with a string of screen.columns copies of the attribute, so a row of the
// wrong width fails as well as a single wrong cell. Lines count from 1, the vector from 0.
void expect_every_cell(const DosScreen& screen, char attribute) {
  for (int line = 1; line <= screen.rows; ++line)
    EXPECT_EQ(screen.attributes[line - 1], std::string(screen.columns, attribute))
        << "line " << line;
}

using DosUsage = DosTest;

TEST_F(DosUsage, At80By25TheLinesStandOnLines1To23InLightGreyOnBlack) {
  // Standard output sent to a file: the screen shows it all the same.
  int run = dos.run_quillmar(" >D:\\OUT.TXT", "/F25,1");
  // A command line of nothing but spaces must give the same screen as one without arguments. Both
  // runs are set up before the single start, and the numbers returned here pick out their screens
  // afterwards.
  int blanks = dos.run_quillmar("      ");
  dos.start();
  for (int each : {run, blanks}) {
    DosScreen screen = dos.screen(each);
    EXPECT_EQ(screen.status, 0);
    std::vector<std::string> expected(kUsageLines.begin(), kUsageLines.end());
    // Padding with empty strings makes the comparison demand that the lines below the text are
    // blank.
    expected.resize(25);
    EXPECT_EQ(screen.lines, expected);
    EXPECT_EQ(screen.cursor, (ScreenPosition{23, 1}));
    expect_every_cell(screen, kAttribute7);
  }
  // Text sent through standard output would have landed in this file.
  EXPECT_EQ(read_file(dos.d("OUT.TXT")), "");
}

TEST_F(DosUsage, At40By25LongLinesStartOnANewLineAndTheScreenScrolls) {
  int run = dos.run_quillmar("", "/40 /F12,5");
  dos.start();
  DosScreen screen = dos.screen(run);
  EXPECT_EQ(screen.status, 0);
  EXPECT_EQ(screen.columns, 40);
  EXPECT_EQ(std::vector<std::string>(screen.lines.begin() + 9, screen.lines.end()),
            usage_lines_10_to_25_at_width_40());
  EXPECT_EQ(screen.cursor, (ScreenPosition{23, 1}));
  expect_every_cell(screen, kAttribute7);
}

class DosFailureReport : public DosTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(DosFailureReport, StandsOnTheLineBelowTheCursor) {
  const ReportCase& c = GetParam();
  std::string options =
      "/F" + std::to_string(c.cursor.line) + "," + std::to_string(c.cursor.column);
  for (int line : c.blank) options += " /E" + std::to_string(line);
  int run = dos.run_quillmar(" MISSING.LOG", options);
  dos.start();
  DosScreen screen = dos.screen(run);
  EXPECT_EQ(screen.status, 53);
  // The text takes 23 cells and a blank follows it in the report's attribute: 24 cells in all, the
  // cursor then in column 25, and 80 - 24 = 56 cells left over.
  EXPECT_EQ(screen.lines[c.report_line - 1], kMissingLogReport.substr(0, 23));
  EXPECT_EQ(screen.cursor, (ScreenPosition{c.report_line, 25}));
  expect_old_lines_around_report(screen.lines, c);
  const std::string& report_attributes = screen.attributes[c.report_line - 1];
  EXPECT_EQ(report_attributes.substr(0, 24), std::string(24, kAttribute7));
  // What is left of the line: what the harness filled it with, or, on the
  // line that scrolled in, the blanks the scroll gave it.
  EXPECT_EQ(report_attributes.substr(24),
            std::string(56, c.scrolls ? kAttribute7 : kFillAttribute));
  if (c.scrolls) {
    EXPECT_EQ(screen.attributes[24], std::string(80, kFillAttribute));
  }
  // A run that finds no log leaves nothing behind on the drive, not even a journal.
  EXPECT_EQ(directory_entries(dos.c()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Screen, DosFailureReport, ::testing::ValuesIn(report_cases()),
                         report_case_name);

using DosScreenTest = DosTest;

TEST_F(DosScreenTest, ACompletedRunLeavesTheScreenAndTheCursorAsTheyWere) {
  write_file(dos.c("BINK.LOG"), "+ 22 Dec 13:00:00 BINK Session with 1:234/5\r\n");
  int run = dos.run_quillmar(" BINK.LOG", "/F7,30 /E3");
  dos.start();
  DosScreen screen = dos.screen(run);
  EXPECT_EQ(screen.status, 0);
  std::vector<std::string> expected;
  for (int line = 1; line <= 25; ++line) expected.push_back(line == 3 ? "" : old_line(line));
  EXPECT_EQ(screen.lines, expected);
  EXPECT_EQ(screen.cursor, (ScreenPosition{7, 30}));
  expect_every_cell(screen, kFillAttribute);
  EXPECT_TRUE(file_exists(dos.c("QUILLMAR.LOG")));  // the pass did run
}

}  // namespace
}  // namespace quillmar::testing
