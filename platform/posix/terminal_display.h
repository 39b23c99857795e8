#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "platform/display.h"
#include "platform/posix/break_hold.h"

namespace quillmar {

// The controlling terminal, driven with ECMA-48 sequences. It is opened only
// when something is first shown, and counts as absent when the process is
// not in the terminal's foreground process group or the terminal has fewer
// than three lines.
class TerminalDisplay : public Display {
 public:
  TerminalDisplay();
  ~TerminalDisplay() override;

  bool open() override;
  int width() const override { return width_; }
  int height() const override { return height_; }
  Position cursor() const override { return cursor_; }
  void put(Position at, char character, Attribute colours) override;
  void clear(Attribute colours) override;
  void scroll(Attribute colours) override;
  void close(Position cursor) override;

 private:
  Position ask_cursor();
  // The terminal's answer to the cursor question, if it comes in time.
  std::optional<Position> await_report();
  void drop_late_reply();
  void move_to(Position at);
  void use_colours(Attribute colours);
  void send();

  int fd_ = -1;
  int width_ = 80;
  int height_ = 25;
  Position cursor_;
  termios saved_{};
  bool awaiting_reply_ = false;  // the cursor report came too late and may still arrive
  BreakHold breaks_;             // held while the terminal has the cursor question's modes
  std::string output_;
  Position terminal_cursor_{0, 0};  // where the terminal's cursor stands; {0, 0} when unknown
  int colours_ = -1;                // the colours in use; -1 when unknown
};

}  // namespace quillmar
