// The real program on a real terminal: tmux runs it in a pane of a chosen
// size, and the pane's text, colours and cursor are read back afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include "tests/support/usage_at_40.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/usage_screen.h"
#include "tests/support/files.h"
#include "tests/support/screen_checks.h"
#include "tests/support/tmux_session.h"

namespace quillmar::testing {
namespace {

const std::string kReport = kMissingLogReport;
const std::string kCursorQuery = "\x1b[6n";

// Fills lines 1 to `height` with "old line N" in the terminal's own colours,
// except the lines in `blank`, and leaves the cursor at `cursor`.
std::string fill_screen(int height, ScreenPosition cursor, std::vector<int> blank = {}) {
  std::string script;
  for (int line = 1; line <= height; ++line) {
    if (std::find(blank.begin(), blank.end(), line) != blank.end()) continue;
    script +=
        "printf '\\033[" + std::to_string(line) + ";1Hold line " + std::to_string(line) + "'\n";
  }
  return script + "printf '\\033[" + std::to_string(cursor.line) + ";" +
         std::to_string(cursor.column) + "H'\n";
}

std::string plain_usage_lines() {
  std::string text;
  for (std::string_view line : kUsageLines) text += std::string(line) + "\n";
  return text;
}

void expect_all_light_grey_on_black(TmuxSession& pane) {
  auto cells = pane.cells();
  for (std::size_t line = 0; line < cells.size(); ++line)
    expect_colours(cells[line], 1, static_cast<int>(cells[line].size()), kLightGreyOnBlack,
                   static_cast<int>(line) + 1);
}

// The usage screen, shown over old text, with standard output and standard
// error going to files.
class ScreenUsage : public ::testing::Test {
 protected:
  void run(int width, int height) {
    pane = std::make_unique<TmuxSession>(
        scratch.path(), width, height,
        fill_screen(height, {height, 1}) + "\"$QUILLMAR\" >out 2>err\nmark \"exit=$?\"\n");
    EXPECT_EQ(pane->wait_for_mark("exit="), "0");
    EXPECT_EQ(read_file(scratch / "out"), "");
    EXPECT_EQ(read_file(scratch / "err"), "");  // the text went to the terminal
  }

  ScratchDirectory scratch;
  std::unique_ptr<TmuxSession> pane;
};

TEST_F(ScreenUsage, At80By25TheLinesStandOnLines1To23) {
  run(80, 25);
  std::vector<std::string> expected(kUsageLines.begin(), kUsageLines.end());
  expected.resize(25);  // lines 24 and 25 blank
  EXPECT_EQ(pane->lines(), expected);
  EXPECT_EQ(pane->cursor(), (ScreenPosition{23, 1}));
  expect_all_light_grey_on_black(*pane);
}

TEST_F(ScreenUsage, At80By24TheFirstLineScrollsAwayAndTheCursorStandsOnLine22) {
  run(80, 24);
  std::vector<std::string> expected(kUsageLines.begin() + 1, kUsageLines.end());
  expected.resize(24);  // lines 23 and 24 blank
  EXPECT_EQ(pane->lines(), expected);
  EXPECT_EQ(pane->cursor(), (ScreenPosition{22, 1}));
  expect_all_light_grey_on_black(*pane);
}

TEST_F(ScreenUsage, At40By25LongLinesStartOnANewLineAndTheScreenScrolls) {
  ASSERT_LT(kUsageLines[22].size(), 40u) << "the lines below assume the last line fits";
  run(40, 25);
  // Lines 10 to 25; the lines above them depend on how the first lines wrap.
  std::vector<std::string> expected = testing::usage_lines_10_to_25_at_width_40();
  std::vector<std::string> lines = pane->lines();
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 9, lines.end()), expected);
  EXPECT_EQ(pane->cursor(), (ScreenPosition{23, 1}));
  expect_all_light_grey_on_black(*pane);
}

// After the program the terminal scrolls over all its lines again, wraps long
// lines and writes in its own colours: the shell's text after the usage
// screen goes down to line 25 and scrolls the whole screen.
TEST(Screen, TheTerminalIsBackToNormalAfterTheProgram) {
  ScratchDirectory scratch;
  std::string wide(85, 'w');
  TmuxSession pane(scratch.path(), 80, 25,
                   "\"$QUILLMAR\"\nstatus=$?\nprintf '\\nafter-1\\nafter-2\\nafter-3\\n" + wide +
                       "'\nmark \"done=$status\"\n");
  EXPECT_EQ(pane.wait_for_mark("done="), "0");
  std::vector<std::string> expected(kUsageLines.begin() + 3, kUsageLines.end());
  for (const char* line : {"after-1", "after-2", "after-3"}) expected.push_back(line);
  expected.push_back(std::string(80, 'w'));
  expected.push_back(std::string(5, 'w'));
  EXPECT_EQ(pane.lines(), expected);
  EXPECT_EQ(pane.cursor(), (ScreenPosition{25, 6}));
  auto cells = pane.cells();
  for (int line = 21; line <= 23; ++line)
    expect_colours(cells[line - 1], 1, 7, kDefaultColours, line);
  expect_colours(cells[23], 1, 80, kDefaultColours, 24);
  expect_colours(cells[24], 1, 80, kDefaultColours, 25);  // a new line, in the terminal's colours
}

class ScreenFailureReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ScreenFailureReport, StandsOnTheLineBelowTheCursor) {
  const ReportCase& c = GetParam();
  ScratchDirectory scratch;
  TmuxSession pane(
      scratch.path(), 80, 25,
      fill_screen(25, c.cursor, c.blank) + "\"$QUILLMAR\" missing.log >out\nmark \"exit=$?\"\n");
  EXPECT_EQ(pane.wait_for_mark("exit="), "53");
  EXPECT_EQ(read_file(scratch / "out"), "");
  EXPECT_FALSE(file_exists(scratch / "quillmar.log"));
  EXPECT_FALSE(file_exists(scratch / "missing.$$$"));

  std::vector<std::string> lines = pane.lines();
  auto cells = pane.cells();
  EXPECT_EQ(row_text(cells[c.report_line - 1], 1, 25), kReport + " ") << "line " << c.report_line;
  expect_colours(cells[c.report_line - 1], 1, 24, kLightGreyOnBlack, c.report_line);
  EXPECT_EQ(pane.cursor(), (ScreenPosition{c.report_line, 25}));
  expect_old_lines_around_report(lines, c);
  if (c.scrolls) {
    // The line that scrolled in is blank in light grey on black after the report.
    expect_colours(cells[23], 25, 80, kLightGreyOnBlack, 24);
    expect_colours(cells[24], 1, 80, kDefaultColours, 25);
  } else {
    expect_colours(cells[c.report_line - 2], 1, 80, kDefaultColours, c.report_line - 1);
    expect_colours(cells[c.report_line - 1], 25, 80, kDefaultColours, c.report_line);
  }
}

INSTANTIATE_TEST_SUITE_P(Tmux, ScreenFailureReport, ::testing::ValuesIn(report_cases()),
                         report_case_name);

TEST(Screen, ACompletedRunLeavesTheScreenAndTheCursorAsTheyWere) {
  ScratchDirectory scratch;
  write_file(scratch / "bink.log", "+ 22 Dec 13:00:00 BINK Session with 1:234/5\r\n");
  TmuxSession pane(scratch.path(), 80, 25,
                   fill_screen(25, {7, 30}, {3}) + "\"$QUILLMAR\" bink.log\nmark \"exit=$?\"\n");
  EXPECT_EQ(pane.wait_for_mark("exit="), "0");
  std::vector<std::string> expected;
  for (int line = 1; line <= 25; ++line) expected.push_back(line == 3 ? "" : old_line(line));
  EXPECT_EQ(pane.lines(), expected);
  EXPECT_EQ(pane.cursor(), (ScreenPosition{7, 30}));
  auto cells = pane.cells();
  for (int line = 1; line <= 25; ++line)
    expect_colours(cells[line - 1], 1, 80, kDefaultColours, line);
  EXPECT_TRUE(file_exists(scratch / "quillmar.log"));  // the pass did run
}

// A terminal that the program may not use counts as none: the text goes to
// standard error as plain lines and the screen is left alone.
TEST(Screen, AProgramInTheBackgroundWritesToStandardError) {
  ScratchDirectory scratch;
  // With job control on, a job started with & has a process group of its own.
  TmuxSession pane(
      scratch.path(), 80, 25,
      fill_screen(25, {5, 1}) + "set -m\n\"$QUILLMAR\" >out 2>err &\nwait $!\nmark \"exit=$?\"\n");
  EXPECT_EQ(pane.wait_for_mark("exit="), "0");
  EXPECT_EQ(read_file(scratch / "err"), plain_usage_lines());
  EXPECT_EQ(read_file(scratch / "out"), "");
  for (const std::string& line : pane.lines()) EXPECT_NE(line, kUsageLines[6]);
}

TEST(Screen, ATerminalOfTwoLinesCountsAsNone) {
  ScratchDirectory scratch;
  TmuxSession pane(scratch.path(), 80, 2,
                   "printf 'old line 1\\n'\n\"$QUILLMAR\" missing.log >out 2>err\nmark "
                   "\"exit=$?\"\n");
  EXPECT_EQ(pane.wait_for_mark("exit="), "53");
  EXPECT_EQ(read_file(scratch / "err"),
            kReport + "\nquillmar: missing.log: No such file or directory\n");
  EXPECT_EQ(read_file(scratch / "out"), "");
  EXPECT_EQ(pane.lines(), (std::vector<std::string>{"old line 1", ""}));
  EXPECT_EQ(pane.cursor(), (ScreenPosition{2, 1}));
}

// What the terminal does once it has read the cursor question: types a
// character (its interrupt character, say), sends the program a signal, and
// answers after a while; each only where asked.
struct AtTheQuestion {
  cc_t typed_key = 0;  // the index of the character in c_cc, such as VINTR
  bool type = false;
  int signal = 0;
  int answer_after_ms = -1;
};

// Runs the program with this argument on a pseudo-terminal of 80 by 25 that
// answers nothing but what `at_question` says, and gathers what it wrote to
// the terminal.
struct SilentTerminalRun {
  int status = -1;
  int signal = 0;  // the signal that ended the program, 0 when it exited
  std::string written;
  std::chrono::milliseconds took{0};
  termios before{};
  termios after{};
};

SilentTerminalRun run_on_silent_terminal(const std::string& directory, const std::string& argument,
                                         AtTheQuestion at_question = {}) {
  SilentTerminalRun run;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  std::string name = ptsname(master);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(master, TIOCSWINSZ, &size);
  int watcher = open(name.c_str(), O_RDWR | O_NOCTTY);  // to read the modes after the run
  tcgetattr(watcher, &run.before);
  std::string output_path = directory + "/out";
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    setsid();
    int terminal = open(name.c_str(), O_RDWR);
    ioctl(terminal, TIOCSCTTY, 0);
    int output = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(terminal, 0);
    dup2(output, 1);
    dup2(terminal, 2);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execl(QUILLMAR_BINARY, QUILLMAR_BINARY, argument.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int wait_status = 0;
  std::optional<std::chrono::steady_clock::time_point> asked;
  bool answered = false;
  for (bool ended = false; !ended;) {
    ended = waitpid(child, &wait_status, WNOHANG) == child;
    pollfd ready{master, POLLIN, 0};
    while (poll(&ready, 1, ended ? 0 : 10) > 0) {
      char bytes[4096];
      ssize_t n = read(master, bytes, sizeof bytes);
      if (n <= 0) break;
      run.written.append(bytes, static_cast<std::size_t>(n));
    }
    if (ended) break;
    if (!asked && run.written.find(kCursorQuery) != std::string::npos) {
      asked = std::chrono::steady_clock::now();
      char key = static_cast<char>(run.before.c_cc[at_question.typed_key]);
      if (at_question.type) {
        EXPECT_EQ(write(master, &key, 1), 1);
      }
      if (at_question.signal) kill(child, at_question.signal);
    }
    if (asked && !answered && at_question.answer_after_ms >= 0 &&
        std::chrono::steady_clock::now() - *asked >=
            std::chrono::milliseconds(at_question.answer_after_ms)) {
      const std::string answer = "\x1b[10;1R";
      EXPECT_EQ(write(master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
      answered = true;
    }
  }
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  run.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
  tcgetattr(watcher, &run.after);
  close(watcher);
  close(master);
  return run;
}

// Without an answer to the cursor question the program waits about 200 ms,
// takes column 1 of the bottom line, and gives the terminal back its modes.
TEST(Screen, ATerminalThatNeverAnswersGetsTheReportAboveTheBottomLine) {
  ScratchDirectory scratch;
  SilentTerminalRun run = run_on_silent_terminal(scratch.path(), "missing.log");
  EXPECT_EQ(run.status, 53);
  EXPECT_GE(run.took.count(), 190);
  EXPECT_LT(run.took.count(), 5000);
  EXPECT_EQ(run.after.c_lflag & (ECHO | ICANON), run.before.c_lflag & (ECHO | ICANON));
  EXPECT_EQ(read_file(scratch / "out"), "");

  // Shown on a real terminal, what it wrote scrolls lines 1 to 24 and puts
  // the report on line 24.
  write_file(scratch / "written", run.written);
  TmuxSession pane(scratch.path(), 80, 25,
                   fill_screen(25, {10, 1}) + "stty -echo\ncat written\nmark shown\n");
  pane.wait_for_mark("shown");
  std::vector<std::string> lines = pane.lines();
  EXPECT_EQ(lines[0], old_line(2));
  EXPECT_EQ(lines[22], old_line(24));
  EXPECT_EQ(lines[23], kReport.substr(0, kReport.size() - 1));
  EXPECT_EQ(lines[24], old_line(25));
  EXPECT_EQ(pane.cursor(), (ScreenPosition{24, 25}));
}

// A break key, a hang-up or a kill while the program waits for the cursor
// report ends it by that signal once the terminal has its modes back as they
// were before the run, with no report shown; also when the report comes only
// after the wait. (A stop key does nothing to a program whose terminal
// session it leads: it is not stopped, and ends as without a signal.)
TEST(Screen, ASignalDuringTheCursorQuestionLeavesTheTerminalsModesAsTheyWere) {
  struct Case {
    const char* what;
    AtTheQuestion at_question;
    int ended_by;  // 0: exits with 53
  } cases[] = {
      {"Ctrl-C", {VINTR, true, 0, -1}, SIGINT},
      {"the quit key", {VQUIT, true, 0, -1}, SIGQUIT},
      {"the stop key", {VSUSP, true, 0, -1}, 0},
      {"a hang-up", {0, false, SIGHUP, -1}, SIGHUP},
      {"SIGTERM", {0, false, SIGTERM, -1}, SIGTERM},
      {"SIGTERM, the report late", {0, false, SIGTERM, 400}, SIGTERM},
      {"Ctrl-C, the report late", {VINTR, true, 0, 400}, SIGINT},
      {"no signal, the report late", {0, false, 0, 300}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory scratch;
    SilentTerminalRun run = run_on_silent_terminal(scratch.path(), "missing.log", c.at_question);
    EXPECT_EQ(run.signal, c.ended_by);
    EXPECT_EQ(run.status, c.ended_by ? -1 : 53);
    EXPECT_EQ(run.after.c_lflag, run.before.c_lflag);
    EXPECT_EQ(run.after.c_iflag, run.before.c_iflag);
    EXPECT_EQ(run.after.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
    EXPECT_NE(run.written.find(kCursorQuery), std::string::npos);
    EXPECT_EQ(run.written.find("Error") != std::string::npos, c.ended_by == 0);
  }
}

}  // namespace
}  // namespace quillmar::testing
