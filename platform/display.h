#pragma once

#include <cstdint>

namespace quillmar {

// Colours of a cell as the text display keeps them: foreground in the low
// four bits, background in the next three.
using Attribute = std::uint8_t;
constexpr Attribute kLightGreyOnBlack = 0x07;

// A place on the display; lines and columns are counted from 1.
struct Position {
  int line = 1;
  int column = 1;

  friend bool operator==(const Position&, const Position&) = default;
};

// A text display of character cells. Its bottom line lies outside the
// scrolling area.
class Display {
 public:
  virtual ~Display() = default;

  // Takes the display; false when there is none to show anything on. Nothing
  // is shown or asked before this.
  virtual bool open() = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Where the display's cursor stood when it was opened.
  virtual Position cursor() const = 0;

  virtual void put(Position at, char character, Attribute colours) = 0;
  // Every cell becomes a blank in these colours.
  virtual void clear(Attribute colours) = 0;
  // Lines 1 to height-1 move up by one, line height-1 becomes blank in these
  // colours, and the bottom line stays as it is.
  virtual void scroll(Attribute colours) = 0;
  // Leaves the visible cursor at `cursor` and hands the display back in its
  // normal state.
  virtual void close(Position cursor) = 0;
};

}  // namespace quillmar
