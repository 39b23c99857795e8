/*
 * Runs a shell script inside a private tmux server and reads the resulting screen back as cells.
 * The constructor writes the configuration and the pane's script and starts a detached session;
 * later queries go through tmux(), which runs one client command against the same socket. A caller
 * first waits for a mark, which the script sets as the pane's title, and then reads lines, cells
 * or the cursor. Captured text goes through a parser that keeps one running colour state, changed
 * at each colour sequence.
 */
#include "tests/support/tmux_session.h"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "tests/support/files.h"
#include "tests/support/run_command.h"

namespace quillmar::testing {

namespace {

// Only the pauses count towards this limit, 20 at a time, so it allows 1000 tries; the time the
// tmux commands take comes on top.
constexpr int kWaitMilliseconds = 20000;

// Within single quotes the shell takes everything literally but the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void pause_a_little() {
  timespec pause{0, 20 * 1000 * 1000};
  nanosleep(&pause, nullptr);
}

// Changes only what the parameters name; the rest of `colours` carries over from earlier
// sequences.
void apply_sgr(const std::string& parameters, CellColours& colours) {
  std::vector<int> numbers;
  std::stringstream stream(parameters);
  std::string part;
  while (std::getline(stream, part, ';'))
    numbers.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
  // A sequence without parameters is a reset, the same as a single 0.
  if (numbers.empty()) numbers.push_back(0);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    int n = numbers[i];
    if (n == 0) {
      colours = kDefaultColours;
    } else if (n >= 1 && n <= 9) {
      colours.other_attributes = true;
    } else if (n >= 21 && n <= 29) {
      colours.other_attributes = false;
    } else if (n >= 30 && n <= 37) {
      colours.foreground = n - 30;
    } else if (n >= 90 && n <= 97) {
      colours.foreground = n - 90 + 8;
    } else if (n >= 40 && n <= 47) {
      colours.background = n - 40;
    } else if (n >= 100 && n <= 107) {
      colours.background = n - 100 + 8;
    } else if (n == 39) {
      colours.foreground = -1;
    } else if (n == 49) {
      colours.background = -1;
    } else if ((n == 38 || n == 48) && i + 1 < numbers.size()) {
      // An indexed colour keeps its index; a direct colour counts as none of the sixteen.
      int colour = numbers[i + 1] == 5 && i + 2 < numbers.size() ? numbers[i + 2] : 1000;
      (n == 38 ? colours.foreground : colours.background) = colour;
      // Steps over the colour's own numbers, which would otherwise be read as codes: 38;5;12 has
      // two after the 38, and 38;2;R;G;B has four.
      i += numbers[i + 1] == 5 ? 2 : 4;
    }
  }
}

}  // namespace

// The colours are not reset at a line's end, so a colour set on one line holds on the next until a
// sequence changes it.
std::vector<std::vector<ScreenCell>> parse_captured_pane(const std::string& captured, int width,
                                                         int height) {
  std::vector<std::vector<ScreenCell>> cells(1);
  CellColours colours;
  for (std::size_t i = 0; i < captured.size(); ++i) {
    char c = captured[i];
    if (c == '\n') {
      cells.emplace_back();
    } else if (c == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
      // Parameters are digits and semicolons, which sort below '@', so the first byte from '@' to
      // '~' ends the sequence. Only 'm' sets colours; others are skipped whole.
      std::size_t end = captured.find_first_of(
          "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", i + 2);
      if (end == std::string::npos) break;
      if (captured[end] == 'm') apply_sgr(captured.substr(i + 2, end - i - 2), colours);
      i = end;
    } else if (c == '\x1b') {
      ++i;  // a sequence of another kind: none is expected, and its bytes are no cells
    } else {
      cells.back().push_back(ScreenCell{c, colours});
    }
  }
  // A final newline has opened one line too many: "a\nb\n" makes three, the last empty.
  if (!captured.empty() && captured.back() == '\n') cells.pop_back();
  cells.resize(static_cast<std::size_t>(height));
  for (auto& line : cells) line.resize(static_cast<std::size_t>(width));
  return cells;
}

TmuxSession::TmuxSession(const std::string& directory, int width, int height,
                         const std::string& script)
    : socket_(directory + "/tmux.socket"), width_(width), height_(height) {
  write_file(directory + "/tmux.conf", "set -g status off\n");
  write_file(directory + "/pane.sh", "QUILLMAR=" + shell_quoted(QUILLMAR_BINARY) +
                                         "\n"
                                         "mark() { printf '\\033]2;%s\\033\\\\' \"$1\"; }\n"
                                         "cd " +
                                         shell_quoted(directory) + " || exit 1\n" + script +
                                         "\nexec sleep 1000\n");
  // tmux passes the last argument to a shell, so the path is quoted for that shell. Being
  // detached, the session takes its size from -x and -y.
  tmux({"-f", directory + "/tmux.conf", "new-session", "-d", "-x", std::to_string(width), "-y",
        std::to_string(height), "sh " + shell_quoted(directory + "/pane.sh")});
}

TmuxSession::~TmuxSession() {
  // Calls run_command directly because tmux() throws on a non-zero status, and an exception
  // leaving a destructor ends the process.
  run_command({"tmux", "-S", socket_, "kill-server"});
}

std::string TmuxSession::tmux(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"tmux", "-S", socket_};
  command.insert(command.end(), arguments.begin(), arguments.end());
  Finished finished = run_command(command);
  if (finished.status != 0) throw std::runtime_error("tmux " + arguments.front() + " failed");
  return finished.output;
}

std::string TmuxSession::wait_for_mark(const std::string& prefix) {
  std::string title;
  for (int waited = 0; waited < kWaitMilliseconds; waited += 20) {
    title = tmux({"display-message", "-p", "#{pane_title}"});
    if (!title.empty() && title.back() == '\n') title.pop_back();
    // With the prefix "done " the title "done 3" gives "3".
    if (title.compare(0, prefix.size(), prefix) == 0) return title.substr(prefix.size());
    pause_a_little();
  }
  throw std::runtime_error("the pane never showed the mark \"" + prefix + "\"; its title is \"" +
                           title + "\"");
}

std::vector<std::vector<ScreenCell>> TmuxSession::cells() {
  return parse_captured_pane(tmux({"capture-pane", "-p", "-e", "-N"}), width_, height_);
}

std::vector<std::string> TmuxSession::lines() {
  std::vector<std::string> lines;
  for (const auto& line : cells()) {
    std::string text;
    for (const ScreenCell& cell : line) text += cell.character;
    // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the text comes out
    // empty.
    lines.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  return lines;
}

ScreenPosition TmuxSession::cursor() {
  std::istringstream reply(tmux({"display-message", "-p", "#{cursor_y} #{cursor_x}"}));
  ScreenPosition at;
  reply >> at.line >> at.column;
  return ScreenPosition{at.line + 1, at.column + 1};
}

}  // namespace quillmar::testing
