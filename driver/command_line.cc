/*
 * Strips the leading spaces from a command tail; tabs and trailing blanks stay.
 */
#include "driver/command_line.h"

namespace quillmar {

std::string command_argument(std::string_view tail) {
  std::size_t first = tail.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(tail.substr(first));
}

}  // namespace quillmar
