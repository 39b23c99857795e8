#pragma once

#include <string>
#include <string_view>

#include "driver/plain_text.h"
#include "platform/display.h"
#include "platform/error_output.h"
#include "textfile/screen_device.h"

namespace quillmar {

// The only way text reaches the screen. The display is taken when something
// is first shown, so a run that shows nothing never touches the terminal.
// Without a display the text goes to standard error as plain lines.
class ConsoleWriter : public ScreenDevice {
 public:
  ConsoleWriter(Display& display, ErrorOutput& plain);

  void clear_screen();
  // Starts on a new line when the text does not fit into the rest of this one.
  void print_text(std::string_view text);
  void write_text(std::string_view text);
  void screen_line_end();
  void place_cursor(Position at);
  // Hands the display back with its cursor where the writer's stands.
  void finish();

  // Text written to the screen device: a carriage return goes to column 1, a
  // line feed to the next line.
  void show(std::string_view bytes) override;

  // Where the next character goes.
  Position cursor() const { return cursor_; }
  // The text goes to standard error, there being no display to show it on.
  bool writes_plain_text() const { return state_ == State::plain; }

 private:
  enum class State { untouched, on_display, plain, finished };

  void take_display();
  void put(char character);

  Display& display_;
  State state_ = State::untouched;
  Position cursor_;
  PlainText plain_text_;
};

}  // namespace quillmar
