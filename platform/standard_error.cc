/*
 * Writes text straight to standard error, going on after partial or interrupted writes and
 * dropping the rest on failure.
 */
#include <unistd.h>

#include <cerrno>

#include "platform/error_output.h"

namespace quillmar {

void StandardError::write(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to say it
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace quillmar
