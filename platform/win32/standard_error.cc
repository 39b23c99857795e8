#include <windows.h>

#include <string>

#include "platform/error_output.h"

namespace quillmar {

namespace {

// Windows programs end their lines with CR LF; so do the report and the
// usage text here, in a file that `2>>` gathers them in.
std::string with_windows_line_ends(std::string_view text) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += '\r';
    lines += text[i];
  }
  return lines;
}

}  // namespace

void StandardError::write(std::string_view text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  std::string lines = with_windows_line_ends(text);
  std::string_view left = lines;
  while (!left.empty() && error != nullptr && error != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    if (!WriteFile(error, left.data(), static_cast<DWORD>(left.size()), &written, nullptr) ||
        written == 0)
      return;  // nowhere left to say it
    left.remove_prefix(written);
  }
}

}  // namespace quillmar
