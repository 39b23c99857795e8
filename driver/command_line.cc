#include "driver/command_line.h"

namespace quillmar {

std::string command_tail(const std::vector<std::string_view>& arguments) {
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  return tail;
}

std::string command_argument(std::string_view tail) {
  std::size_t first = tail.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(tail.substr(first));
}

}  // namespace quillmar
