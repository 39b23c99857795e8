#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/tmux_session.h"

namespace quillmar::testing {

// The failure report for a log file that does not open.
inline const std::string kMissingLogReport = "Error 53  at pgm-ctr: 1 ";

// What a screen filled for a test shows on `line` before the program runs.
inline std::string old_line(int line) {
  return "old line " + std::to_string(line);
}

inline std::string row_text(const std::vector<ScreenCell>& row, int from, int count) {
  std::string text;
  for (int column = from; column < from + count; ++column) text += row[column - 1].character;
  return text;
}

inline void expect_colours(const std::vector<ScreenCell>& row, int from, int to,
                           CellColours colours, int line) {
  for (int column = from; column <= to; ++column) {
    const CellColours& got = row[column - 1].colours;
    EXPECT_EQ(got, colours) << "line " << line << ", column " << column << ": foreground "
                            << got.foreground << ", background " << got.background;
  }
}

// A failure reported with the cursor at `cursor` on a screen of 80 by 25
// filled with old lines but `blank`: the report stands on `report_line`, and
// lines 1 to 24 scroll first when the cursor is on line 24 or 25.
struct ReportCase {
  const char* name;
  ScreenPosition cursor;
  std::vector<int> blank;
  int report_line;
  bool scrolls;
};

inline void PrintTo(const ReportCase& c, std::ostream* out) {
  *out << c.name;
}

inline std::vector<ReportCase> report_cases() {
  return {
      {"AfterTextOnLine10", {10, 12}, {}, 11, false}, {"OnAnEmptyLine", {12, 1}, {12}, 13, false},
      {"InTheMiddleOfLine1", {1, 4}, {}, 2, false},   {"OnLine24", {24, 12}, {}, 24, true},
      {"OnLine25", {25, 12}, {}, 24, true},           {"AtTheEndOfLine25", {25, 80}, {}, 24, true},
  };
}

inline std::string report_case_name(const ::testing::TestParamInfo<ReportCase>& info) {
  return info.param.name;
}

// Every line but the report's shows what the filling left there, moved up
// by one when the screen scrolled.
inline void expect_old_lines_around_report(const std::vector<std::string>& lines,
                                           const ReportCase& c) {
  for (int line = 1; line <= 25; ++line) {
    if (line == c.report_line) continue;
    int was = c.scrolls && line < 24 ? line + 1 : line;
    bool empty = std::find(c.blank.begin(), c.blank.end(), was) != c.blank.end();
    EXPECT_EQ(lines[line - 1], empty ? "" : old_line(was)) << "line " << line;
  }
}

}  // namespace quillmar::testing
