// The Windows build in the Win32 console that wine shows on a real terminal:
// tmux runs it in a pane, and the pane's text, colours and cursor are read
// back afterwards. stage.exe fills the console before the program runs, as
// a command shell leaves it, and reads the cells' attributes back after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/usage_screen.h"
#include "tests/support/files.h"
#include "tests/support/screen_checks.h"
#include "tests/support/tmux_session.h"
#include "tests/support/usage_at_40.h"

namespace quillmar::testing {
namespace {

// Wine shows the console's normal attribute, light grey on black, in the
// terminal's own colours.
constexpr CellColours kAttribute7AsWineShowsIt = kDefaultColours;

// The console filled with "old line N" on lines 1 to `height` but `blank`,
// the cursor left at `cursor`, then the program with these words.
std::string staged(int height, ScreenPosition cursor, const std::vector<int>& blank,
                   const std::string& words) {
  std::string fill = std::to_string(height) + ";" + std::to_string(cursor.line) + "," +
                     std::to_string(cursor.column) + ";";
  for (int line : blank) fill += std::to_string(line) + ",";
  return "QUILLMAR_FILL='" + fill +
         "' QUILLMAR_STDOUT=out QUILLMAR_ATTRIBUTES=attributes \"$QUILLMAR\" " + words +
         " 2>err\nmark \"exit=$?\"\n";
}

// The attribute of each cell of the console's window, as stage.exe saved it.
std::vector<std::string> attribute_lines(const ScratchDirectory& scratch) {
  std::vector<std::string> lines;
  std::string text = read_file(scratch / "attributes");
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The console keeps attribute 7 in `from` to `to` of `line`.
void expect_attribute_7(const std::vector<std::string>& attributes, int line, int from, int to) {
  ASSERT_LE(line, static_cast<int>(attributes.size()));
  const std::string& row = attributes[line - 1];
  for (int column = from; column <= to; ++column)
    EXPECT_EQ(row.substr(2 * (column - 1), 2), "07") << "line " << line << ", column " << column;
}

class WineUsage : public ::testing::Test {
 protected:
  void run(int width, int height) {
    pane = std::make_unique<TmuxSession>(scratch.path(), width, height,
                                         staged(height, {height, 1}, {}, ""));
    EXPECT_EQ(pane->wait_for_mark("exit="), "0");
    EXPECT_EQ(read_file(scratch / "out"), "");
    EXPECT_EQ(read_file(scratch / "err"), "");  // the text went to the console
    attributes = attribute_lines(scratch);
  }

  void expect_cleared_in_attribute_7(int width, int height) {
    for (int line = 1; line <= height; ++line) expect_attribute_7(attributes, line, 1, width);
    auto cells = pane->cells();
    for (int line = 1; line <= height; ++line)
      expect_colours(cells[line - 1], 1, width, kAttribute7AsWineShowsIt, line);
  }

  ScratchDirectory scratch;
  std::unique_ptr<TmuxSession> pane;
  std::vector<std::string> attributes;
};

TEST_F(WineUsage, At80By25TheLinesStandOnLines1To23) {
  run(80, 25);
  std::vector<std::string> expected(kUsageLines.begin(), kUsageLines.end());
  expected.resize(25);
  EXPECT_EQ(pane->lines(), expected);
  EXPECT_EQ(pane->cursor(), (ScreenPosition{23, 1}));
  expect_cleared_in_attribute_7(80, 25);
}

TEST_F(WineUsage, At80By24TheFirstLineScrollsAwayAndTheCursorStandsOnLine22) {
  run(80, 24);
  std::vector<std::string> expected(kUsageLines.begin() + 1, kUsageLines.end());
  expected.resize(24);
  EXPECT_EQ(pane->lines(), expected);
  EXPECT_EQ(pane->cursor(), (ScreenPosition{22, 1}));
  expect_cleared_in_attribute_7(80, 24);
}

TEST_F(WineUsage, At40By25LongLinesStartOnANewLineAndTheScreenScrolls) {
  run(40, 25);
  std::vector<std::string> lines = pane->lines();
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 9, lines.end()),
            usage_lines_10_to_25_at_width_40());
  EXPECT_EQ(pane->cursor(), (ScreenPosition{23, 1}));
  expect_cleared_in_attribute_7(40, 25);
}

class WineFailureReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(WineFailureReport, StandsOnTheLineBelowTheCursor) {
  const ReportCase& c = GetParam();
  ScratchDirectory scratch;
  TmuxSession pane(scratch.path(), 80, 25, staged(25, c.cursor, c.blank, "missing.log"));
  EXPECT_EQ(pane.wait_for_mark("exit="), "53");
  EXPECT_EQ(read_file(scratch / "out"), "");
  EXPECT_EQ(read_file(scratch / "err"), "");
  EXPECT_FALSE(file_exists(scratch / "QUILLMAR.LOG"));
  EXPECT_FALSE(file_exists(scratch / "MISSING.$$$"));

  std::vector<std::string> lines = pane.lines();
  auto cells = pane.cells();
  EXPECT_EQ(row_text(cells[c.report_line - 1], 1, 25), kMissingLogReport + " ");
  EXPECT_EQ(pane.cursor(), (ScreenPosition{c.report_line, 25}));
  expect_old_lines_around_report(lines, c);
  std::vector<std::string> attributes = attribute_lines(scratch);
  expect_attribute_7(attributes, c.report_line, 1, 24);
  if (c.scrolls) expect_attribute_7(attributes, 24, 25, 80);  // the line that scrolled in
}

INSTANTIATE_TEST_SUITE_P(Console, WineFailureReport, ::testing::ValuesIn(report_cases()),
                         report_case_name);

TEST(WineScreen, ACompletedRunLeavesTheScreenAndTheCursorAsTheyWere) {
  ScratchDirectory scratch;
  write_file(scratch / "bink.log", "+ 22 Dec 13:00:00 BINK Session with 1:234/5\r\n");
  TmuxSession pane(scratch.path(), 80, 25, staged(25, {7, 30}, {3}, "bink.log"));
  EXPECT_EQ(pane.wait_for_mark("exit="), "0");
  std::vector<std::string> expected;
  for (int line = 1; line <= 25; ++line) expected.push_back(line == 3 ? "" : old_line(line));
  EXPECT_EQ(pane.lines(), expected);
  EXPECT_EQ(pane.cursor(), (ScreenPosition{7, 30}));
  EXPECT_EQ(read_file(scratch / "out"), "");
  EXPECT_TRUE(file_exists(scratch / "QUILLMAR.LOG"));  // the pass did run
}

}  // namespace
}  // namespace quillmar::testing
