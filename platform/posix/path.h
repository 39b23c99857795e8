#pragma once

#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace quillmar {

// A name as the log or the command line gives it, as a path of this file
// system: "\" becomes "/", and blanks at the end of the last component are
// dropped, since the file system the names were written for ignores them.
// A name that starts with a drive letter and a colon names a path from the
// root of that drive: the entry of that name ("C:", in any letter case) in
// the current directory, typically a link to where the drive's files lie.
struct DiskPath {
  std::string drive;  // "C:" as written, or empty
  std::string path;   // from the drive's root when there is a drive
  Outcome outcome;    // a name the file system cannot take
};

// Fills `disk`, whose room is used again.
void disk_path(std::string_view name, DiskPath& disk);

}  // namespace quillmar
