#pragma once

#include <string>
#include <vector>

#include "platform/display.h"

namespace quillmar {

// A display in memory, for tests. Unwritten cells hold a NUL character and
// the attribute 0, so a test can tell them from cells written as blanks.
class MemoryDisplay : public Display {
 public:
  struct Cell {
    char character = '\0';
    Attribute colours = 0;
  };

  // A display that is not present refuses to open.
  MemoryDisplay(int width, int height, Position cursor, bool present = true);

  bool open() override;
  int width() const override { return width_; }
  int height() const override { return height_; }
  Position cursor() const override { return start_cursor_; }
  void put(Position at, char character, Attribute colours) override;
  void clear(Attribute colours) override;
  void scroll(Attribute colours) override;
  void close(Position cursor) override;

  const Cell& cell(Position at) const;
  // The characters of a line, unwritten cells as blanks, trailing blanks dropped.
  std::string text(int line) const;
  void set_text(int line, const std::string& text);
  int times_opened() const { return times_opened_; }
  bool closed() const { return closed_; }
  Position final_cursor() const { return final_cursor_; }

 private:
  Cell& at(Position position);

  int width_;
  int height_;
  Position start_cursor_;
  bool present_;
  std::vector<Cell> cells_;
  int times_opened_ = 0;
  bool closed_ = false;
  Position final_cursor_;
};

}  // namespace quillmar
