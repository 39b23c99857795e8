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

// The path on disk that matches path component by component: each component
// as written where it exists, otherwise the first entry of its directory, in
// byte order, that equals it when upper and lower case are taken as the same.
// A separator at the end stays: such a path names a directory, and one that
// gives a file is path_not_found, as the kernel says (ENOTDIR).
struct MatchedPath {
  std::string path;     // the last component as written when nothing matches it
  bool exists = false;  // the last component was found
  Outcome outcome;      // path_not_found when a directory on the way is missing
};

MatchedPath match_letter_case(const std::string& path);

bool equal_ignoring_case(std::string_view a, std::string_view b);

std::string parent_directory(const std::string& path);

}  // namespace quillmar
