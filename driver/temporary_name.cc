/*
 * Forms the temporary path from the first dot: a.b.log gives a.$$$, marked dotted, and log gives
 * log.$$$.
 */
#include "driver/temporary_name.h"

namespace quillmar {

TemporaryName temporary_name(std::string_view argument) {
  if (!has_dotted_form(argument)) return {std::string(argument) + ".$$$", false};
  return {std::string(argument.substr(0, argument.find('.') + 1)) + "$$$", true};
}

bool has_dotted_form(std::string_view argument) {
  return argument.find('.') != std::string_view::npos;
}

}  // namespace quillmar
