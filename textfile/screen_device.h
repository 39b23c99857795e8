#pragma once

#include <string_view>

namespace quillmar {

// Where text written to the screen device ("SCRN:") goes: the console writer.
class ScreenDevice {
 public:
  virtual ~ScreenDevice() = default;
  virtual void show(std::string_view bytes) = 0;
};

}  // namespace quillmar
