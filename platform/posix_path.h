#pragma once

#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace quillmar {

// A name as the log or the command line gives it, as a path of this file
// system: "\" becomes "/", and blanks at the end of the last component are
// dropped, since the file system the names were written for ignores them.
struct DiskPath {
  std::string path;
  Outcome outcome;  // an invalid drive, or a name the file system cannot take
};

DiskPath disk_path(std::string_view name);

}  // namespace quillmar
