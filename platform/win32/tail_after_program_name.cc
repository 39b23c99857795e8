/*
 * Cuts a command line right after the program's name, keeping the blank that follows.
 */
#include "platform/win32/tail_after_program_name.h"

namespace quillmar {

std::string tail_after_program_name(std::string_view line) {
  std::size_t end = 0;
  if (!line.empty() && line[0] == '"') {
    end = line.find('"', 1);
    // Without a closing quote the whole line is name and the tail is empty.
    end = end == std::string_view::npos ? line.size() : end + 1;
  } else {
    end = line.find_first_of(" \t");
    if (end == std::string_view::npos) end = line.size();
  }
  return std::string(line.substr(end));
}

}  // namespace quillmar
