#pragma once

#include <cstdint>

#include "platform/display.h"

namespace quillmar {

// The text screen as the BIOS keeps it: its mode, size and cursor are asked
// of the BIOS (INT 10h and its data area), and characters go straight into
// the screen's memory, two bytes a cell, so that nothing passes through
// DOS's standard output.
class BiosDisplay : public Display {
 public:
  bool open() override;
  int width() const override { return width_; }
  int height() const override { return height_; }
  Position cursor() const override { return cursor_; }
  void put(Position at, char character, Attribute colours) override;
  void clear(Attribute colours) override;
  void scroll(Attribute colours) override;
  void close(Position cursor) override;

 private:
  std::uint16_t cell_offset(int line, int column) const;
  std::uint16_t cell_at(int line, int column) const;
  void put_cell(int line, int column, std::uint16_t cell);

  std::uint16_t segment_ = 0;  // of the screen's memory
  std::uint16_t start_ = 0;    // where the shown page starts in it
  std::uint8_t page_ = 0;
  int width_ = 80;
  int height_ = 25;
  Position cursor_;
};

}  // namespace quillmar
