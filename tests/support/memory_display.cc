/*
 * Keeps a screen as one row-major array of cells, with lines and columns counted from 1.
 * Single-cell reads and writes go through at, which throws for a position outside the screen, so a
 * stray write ends the test instead of landing in another line.
 */
#include "tests/support/memory_display.h"

#include <stdexcept>

namespace quillmar {

MemoryDisplay::MemoryDisplay(int width, int height, Position cursor, bool present)
    : width_(width),
      height_(height),
      start_cursor_(cursor),
      present_(present),
      cells_(static_cast<std::size_t>(width * height)) {}

bool MemoryDisplay::open() {
  ++times_opened_;
  return present_;
}

MemoryDisplay::Cell& MemoryDisplay::at(Position position) {
  if (position.line < 1 || position.line > height_ || position.column < 1 ||
      position.column > width_)
    throw std::out_of_range("a cell outside the display");
  return cells_[static_cast<std::size_t>((position.line - 1) * width_ + position.column - 1)];
}

const MemoryDisplay::Cell& MemoryDisplay::cell(Position position) const {
  return const_cast<MemoryDisplay*>(this)->at(position);
}

void MemoryDisplay::put(Position position, char character, Attribute colours) {
  at(position) = Cell{character, colours};
}

void MemoryDisplay::clear(Attribute colours) {
  for (Cell& cell : cells_) cell = Cell{' ', colours};
}

void MemoryDisplay::scroll(Attribute colours) {
  // The bottom line stays as it is: with 25 lines, 1 to 23 take the cells of 2 to 24, and 24 is
  // blanked. Going downwards, each line is read before it is overwritten.
  for (int line = 1; line < height_ - 1; ++line)
    for (int column = 1; column <= width_; ++column) at({line, column}) = at({line + 1, column});
  for (int column = 1; column <= width_; ++column) at({height_ - 1, column}) = Cell{' ', colours};
}

void MemoryDisplay::close(Position cursor) {
  closed_ = true;
  final_cursor_ = cursor;
}

std::string MemoryDisplay::text(int line) const {
  std::string text;
  for (int column = 1; column <= width_; ++column) {
    char c = cell({line, column}).character;
    text += c == '\0' ? ' ' : c;
  }
  // For a line all of blanks the search gives npos, and npos + 1 wraps to 0, so the text is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

void MemoryDisplay::set_text(int line, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    at({line, static_cast<int>(i) + 1}) = Cell{text[i], kLightGreyOnBlack};
}

}  // namespace quillmar
