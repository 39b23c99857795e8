#include "driver/temporary_name.h"

namespace quillmar {

TemporaryName temporary_name(std::string_view argument) {
  std::size_t dot = argument.find('.');
  if (dot == std::string_view::npos) return {std::string(argument) + ".$$$", false};
  return {std::string(argument.substr(0, dot + 1)) + "$$$", true};
}

}  // namespace quillmar
