/*
 * Writes text to the display while tracking the cursor itself, or gathers it as plain text when no
 * display opens. The public output methods all go through take_display first, so the choice falls
 * at the first use; put relies on that. finish then gives the display back or hands the gathered
 * text over.
 */
#include "driver/console_writer.h"

namespace quillmar {

ConsoleWriter::ConsoleWriter(Display& display, ErrorOutput& plain)
    : display_(display), plain_text_(plain) {}

void ConsoleWriter::take_display() {
  if (state_ != State::untouched) return;
  if (!display_.open()) {
    state_ = State::plain;
    return;
  }
  state_ = State::on_display;
  cursor_ = display_.cursor();
}

void ConsoleWriter::clear_screen() {
  take_display();
  if (state_ != State::on_display) return;
  display_.clear(kLightGreyOnBlack);
  cursor_ = Position{1, 1};
}

void ConsoleWriter::print_text(std::string_view text) {
  take_display();
  // At column 71 of 80, ten characters still fit (70 + 10 is not above 80) and eleven start a new
  // line. Text wider than the display is still broken by put.
  if (state_ == State::on_display &&
      cursor_.column - 1 + static_cast<int>(text.size()) > display_.width())
    screen_line_end();
  write_text(text);
}

void ConsoleWriter::write_text(std::string_view text) {
  take_display();
  for (char character : text) put(character);
}

void ConsoleWriter::put(char character) {
  if (state_ != State::on_display) {
    plain_text_.add(character);
    return;
  }
  display_.put(cursor_, character, kLightGreyOnBlack);
  // Filling the last column moves on at once, so the next character never lands beyond the edge.
  if (++cursor_.column > display_.width()) screen_line_end();
}

void ConsoleWriter::screen_line_end() {
  take_display();
  if (state_ != State::on_display) {
    // Plain text has no cursor to move off a line: only a line that holds
    // something, or an empty line between two, is ended.
    if (!plain_text_.empty()) plain_text_.add('\n');
    return;
  }
  int scroll_line = display_.height() - 1;  // the last line of the scrolling area
  cursor_.column = 1;
  if (cursor_.line < scroll_line) {
    ++cursor_.line;
    return;
  }
  display_.scroll(kLightGreyOnBlack);
  cursor_.line = scroll_line;
}

void ConsoleWriter::place_cursor(Position at) {
  take_display();
  if (state_ == State::on_display) cursor_ = at;
}

void ConsoleWriter::show(std::string_view bytes) {
  take_display();
  for (char byte : bytes) {
    if (byte == '\n') {
      screen_line_end();
    } else if (byte == '\r') {
      // Adds nothing to plain text, so CR LF ends a line there only once.
      cursor_.column = 1;
    } else {
      put(byte);
    }
  }
}

void ConsoleWriter::finish() {
  if (state_ == State::on_display) display_.close(cursor_);
  if (state_ == State::plain && !plain_text_.empty()) {
    if (plain_text_.last() != '\n') plain_text_.add('\n');
    plain_text_.hand_over();
  }
  // Makes a second finish do nothing.
  state_ = State::finished;
}

}  // namespace quillmar
