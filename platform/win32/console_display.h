#pragma once

#include <string>

#include "platform/display.h"

namespace quillmar {

// The Win32 console: its window on the screen buffer is the display. Cells
// are written with their attribute straight into the buffer, which moves no
// cursor and never wraps or scrolls by itself; characters that follow one
// another on a line go out in one request.
class ConsoleDisplay : public Display {
 public:
  ~ConsoleDisplay() override;

  bool open() override;
  int width() const override { return width_; }
  int height() const override { return height_; }
  Position cursor() const override { return cursor_; }
  void put(Position at, char character, Attribute colours) override;
  void clear(Attribute colours) override;
  void scroll(Attribute colours) override;
  void close(Position cursor) override;

 private:
  void write_run();

  void* output_ = nullptr;  // the console's screen buffer
  int left_ = 0;            // where the window lies in the buffer
  int top_ = 0;
  int width_ = 80;
  int height_ = 25;
  Position cursor_;
  // Characters put one after the other on one line, not yet written.
  Position run_start_;
  std::string run_;
  Attribute run_colours_ = kLightGreyOnBlack;
};

}  // namespace quillmar
