/*
 * Sends text to the standard error handle, repeating after short writes.
 */
#include <windows.h>

#include "platform/error_output.h"

namespace quillmar {

void StandardError::write(std::string_view text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  // A process without standard error gets null, and the text is dropped.
  while (!text.empty() && error != nullptr && error != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    if (!WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0)
      return;  // nowhere left to say it
    text.remove_prefix(written);
  }
}

}  // namespace quillmar
