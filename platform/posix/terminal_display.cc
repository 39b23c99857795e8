#include "platform/posix/terminal_display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/posix/system_calls.h"

namespace quillmar {

namespace {

constexpr int kReplyMilliseconds = 200;
constexpr std::size_t kSendAt = 65536;  // bytes gathered before they are sent

// The text display numbers its colours blue, green, red; ECMA-48 red, green, blue.
constexpr int kEcmaColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

long milliseconds_now() {
  timespec now;
  system_calls.clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = system_calls.write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Takes a number and the character that ends it from the front of `text`.
bool take_number(std::string_view& text, char end, int& number) {
  std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), number);
  if (read.ec != std::errc() || read.ptr == text.data() + text.size() || *read.ptr != end)
    return false;
  text.remove_prefix(static_cast<std::size_t>(read.ptr - text.data()) + 1);
  return true;
}

// Reads a cursor position report, ESC [ line ; column R, from what the
// terminal sent.
bool parse_report(std::string_view reply, Position& at) {
  auto start = reply.rfind("\x1b[");
  if (start == std::string_view::npos) return false;
  std::string_view rest = reply.substr(start + 2);
  int line = 0;
  int column = 0;
  if (!take_number(rest, ';', line) || !take_number(rest, 'R', column)) return false;
  at = Position{line, column};
  return true;
}

}  // namespace

// Room for what is sent at once, taken at the start, so that showing a
// report takes no memory.
TerminalDisplay::TerminalDisplay() {
  output_.reserve(kSendAt + kSendAt / 16);
}

TerminalDisplay::~TerminalDisplay() {
  if (fd_ >= 0) system_calls.close(fd_);
}

bool TerminalDisplay::open() {
  fd_ = system_calls.open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC, 0);
  if (fd_ < 0) return false;
  winsize size{};
  bool foreground = system_calls.tcgetpgrp(fd_) == system_calls.getpgrp();
  if (foreground && system_calls.ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      size.ws_col > 0) {
    height_ = size.ws_row;
    width_ = size.ws_col;
  }
  if (!foreground || height_ < 3) {
    system_calls.close(fd_);
    fd_ = -1;
    return false;
  }
  cursor_ = ask_cursor();
  if (cursor_.line < 1 || cursor_.line > height_) cursor_.line = height_;
  if (cursor_.column < 1 || cursor_.column > width_) cursor_.column = 1;
  // Automatic wrap off while writing; the scrolling area leaves out the bottom line.
  output_ += "\x1b[?7l\x1b[1;" + std::to_string(height_ - 1) + "r";
  terminal_cursor_ = {0, 0};
  return true;
}

Position TerminalDisplay::ask_cursor() {
  Position fallback{height_, 1};
  if (system_calls.tcgetattr(fd_, &saved_) != 0) return fallback;
  termios quiet = saved_;
  quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  // A signal that ends the program (Ctrl-C, a hang-up, a kill) would leave
  // the terminal with echo and line editing off: each is held back until the
  // terminal has its own modes again, for the question alone.
  breaks_.hold();
  if (system_calls.tcsetattr(fd_, TCSANOW, &quiet) != 0) {
    breaks_.release();
    return fallback;
  }
  write_all(fd_, "\x1b[6n");
  std::optional<Position> reported = await_report();
  system_calls.tcsetattr(fd_, TCSANOW, &saved_);
  breaks_.release();
  // A reply that comes later is thrown away when the display closes, instead
  // of being left for the shell.
  awaiting_reply_ = !reported;
  return reported.value_or(fallback);
}

// The reply is gathered in place, without taking memory: the question may
// come with a report when the program has none left. Of a longer reply the
// last half of the room is kept, which holds any report.
std::optional<Position> TerminalDisplay::await_report() {
  constexpr std::size_t kRoom = 128;
  char reply[kRoom];
  std::size_t held = 0;
  Position at;
  long deadline = milliseconds_now() + kReplyMilliseconds;
  for (long left = kReplyMilliseconds; left > 0; left = deadline - milliseconds_now()) {
    pollfd ready{fd_, POLLIN, 0};
    if (system_calls.poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
    if (held > kRoom / 2) {
      std::memmove(reply, reply + held - kRoom / 2, kRoom / 2);
      held = kRoom / 2;
    }
    ssize_t n = system_calls.read(fd_, reply + held, kRoom - held);
    if (n <= 0) continue;
    held += static_cast<std::size_t>(n);
    if (parse_report(std::string_view(reply, held), at)) return at;
  }
  return std::nullopt;
}

void TerminalDisplay::drop_late_reply() {
  system_calls.tcdrain(fd_);
  system_calls.tcflush(fd_, TCIFLUSH);
  awaiting_reply_ = false;
}

void TerminalDisplay::move_to(Position at) {
  if (at == terminal_cursor_) return;
  output_ += "\x1b[" + std::to_string(at.line) + ";" + std::to_string(at.column) + "H";
  terminal_cursor_ = at;
}

void TerminalDisplay::use_colours(Attribute colours) {
  if (colours == colours_) return;
  int foreground = kEcmaColour[colours & 7] + ((colours & 8) ? 90 : 30);
  int background = kEcmaColour[(colours >> 4) & 7] + 40;
  output_ += "\x1b[0;" + std::to_string(foreground) + ";" + std::to_string(background) + "m";
  colours_ = colours;
}

void TerminalDisplay::put(Position at, char character, Attribute colours) {
  move_to(at);
  use_colours(colours);
  bool printable = character >= 0x20 && character < 0x7f;
  output_ += printable ? character : '?';
  // With wrap off the cursor stays in the last column.
  if (at.column < width_) terminal_cursor_.column = at.column + 1;
  if (output_.size() > kSendAt) send();
}

void TerminalDisplay::clear(Attribute colours) {
  for (int line = 1; line <= height_; ++line) {
    move_to({line, 1});
    use_colours(colours);
    output_.append(static_cast<std::size_t>(width_), ' ');
    terminal_cursor_ = {line, width_};
  }
}

void TerminalDisplay::scroll(Attribute colours) {
  // SU moves the lines of the scrolling area up; the new line is then
  // painted explicitly, since the terminal may fill it with other colours.
  output_ += "\x1b[S";
  move_to({height_ - 1, 1});
  use_colours(colours);
  output_.append(static_cast<std::size_t>(width_), ' ');
  terminal_cursor_ = {height_ - 1, width_};
}

void TerminalDisplay::close(Position cursor) {
  if (fd_ < 0) return;
  output_ += "\x1b[r\x1b[0m\x1b[?7h";
  terminal_cursor_ = {0, 0};
  move_to(cursor);
  send();
  if (awaiting_reply_) drop_late_reply();
  system_calls.close(fd_);
  fd_ = -1;
}

void TerminalDisplay::send() {
  write_all(fd_, output_);
  output_.clear();
}

}  // namespace quillmar
