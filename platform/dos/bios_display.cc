/*
 * Turns a line and column into an address in screen memory and writes each cell there as one word.
 * open() has to run first, because it sets the segment, page start and size that the drawing
 * methods work from. Callers pass positions within that size, and close() only moves the visible
 * cursor.
 */
#include "platform/dos/bios_display.h"

#include "platform/dos/bios.h"

namespace quillmar {

using namespace dos;

namespace {

constexpr std::uint16_t kColourText = 0xb800;
constexpr std::uint16_t kMonochromeText = 0xb000;
constexpr std::uint8_t kMonochromeMode = 7;
// The BIOS's data area: the offset of the shown page in the screen's
// memory, and the rows less one, which EGA and later cards keep.
constexpr std::uint16_t kBiosData = 0x40;
constexpr std::uint16_t kPageStart = 0x4e;
constexpr std::uint16_t kRowsLessOne = 0x84;
constexpr int kStandardHeight = 25;
constexpr int kLongestHeight = 60;

// The colours take the high byte: 'A' in 0x07 becomes 0x0741.
std::uint16_t cell(char character, Attribute colours) {
  return with_high(colours, static_cast<std::uint8_t>(character));
}

int rows_from_bios_data() {
  int rows = far_byte(kBiosData, kRowsLessOne) + 1;
  // Without an EGA the byte is not kept, and may hold anything.
  return rows >= kStandardHeight && rows <= kLongestHeight ? rows : kStandardHeight;
}

}  // namespace

bool BiosDisplay::open() {
  Registers mode;
  mode.ax = with_high(0x0f, 0);
  call_video_bios(mode);
  width_ = high_byte(mode.ax);
  page_ = high_byte(mode.bx);
  // Bit 7 of the mode only tells that the mode was set without clearing the screen, so 0x87 still
  // counts as mode 7.
  segment_ = (low_byte(mode.ax) & 0x7f) == kMonochromeMode ? kMonochromeText : kColourText;
  start_ = far_word(kBiosData, kPageStart);
  height_ = rows_from_bios_data();
  Registers where;
  where.ax = with_high(0x03, 0);
  where.bx = with_high(page_, 0);
  call_video_bios(where);
  cursor_ = {high_byte(where.dx) + 1, low_byte(where.dx) + 1};
  if (cursor_.line > height_) cursor_.line = height_;
  if (cursor_.column > width_) cursor_.column = 1;
  return width_ > 0;
}

std::uint16_t BiosDisplay::cell_offset(int line, int column) const {
  return static_cast<std::uint16_t>(start_ + ((line - 1) * width_ + column - 1) * 2);
}

std::uint16_t BiosDisplay::cell_at(int line, int column) const {
  return far_word(segment_, cell_offset(line, column));
}

void BiosDisplay::put_cell(int line, int column, std::uint16_t value) {
  put_far_word(segment_, cell_offset(line, column), value);
}

void BiosDisplay::put(Position at, char character, Attribute colours) {
  put_cell(at.line, at.column, cell(character, colours));
}

void BiosDisplay::clear(Attribute colours) {
  for (int line = 1; line <= height_; ++line)
    for (int column = 1; column <= width_; ++column) put_cell(line, column, cell(' ', colours));
}

void BiosDisplay::scroll(Attribute colours) {
  // Goes from the top down, so that each line is read before it is overwritten. With 25 lines the
  // last copy is 24 into 23.
  for (int line = 1; line < height_ - 1; ++line)
    for (int column = 1; column <= width_; ++column)
      put_cell(line, column, cell_at(line + 1, column));
  for (int column = 1; column <= width_; ++column)
    put_cell(height_ - 1, column, cell(' ', colours));
}

void BiosDisplay::close(Position cursor) {
  Registers place;
  place.ax = with_high(0x02, 0);
  place.bx = with_high(page_, 0);
  // The BIOS counts rows and columns from 0.
  place.dx = with_high(static_cast<std::uint8_t>(cursor.line - 1),
                       static_cast<std::uint8_t>(cursor.column - 1));
  call_video_bios(place);
}

}  // namespace quillmar
