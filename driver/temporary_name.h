#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// The temporary log's path: the argument up to and including its first dot,
// followed by "$$$" (the dotted form); or, without a dot, the argument
// followed by ".$$$" (the plain form).
struct TemporaryName {
  std::string path;
  bool dotted = false;
};

TemporaryName temporary_name(std::string_view argument);
// Whether the argument's temporary name takes the dotted form.
bool has_dotted_form(std::string_view argument);

}  // namespace quillmar
