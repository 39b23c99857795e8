#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/letter_case_index.h"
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

// How the letter-case search treats a directory that the index does not hold.
enum class Search {
  // Stops there: the rest of the path is taken as written.
  through_index,
  // Looks for the name as written, and lists the directory when it is not there.
  listing,
};

// The path on disk that matches path component by component: each component
// as written where it exists, otherwise the first entry of its directory, in
// byte order, that equals it when upper and lower case are taken as the
// same. The search starts in the longest directory of the path, as written,
// that the index holds, and asks the index of every directory it holds. A
// separator at the end stays: such a path names a directory, and one that
// gives a file is path_not_found, as the kernel says (ENOTDIR).
struct MatchedPath {
  std::string path;     // the last component as written when nothing matches it
  bool exists = false;  // the last component was found
  // False when the search stopped at a directory the index does not hold:
  // the path is then matched up to there and written as given after it.
  bool known = true;
  std::string directory;  // the directory that the last look was made in
  bool listed = false;    // that directory was listed for the last look
  Outcome outcome;        // path_not_found when a directory on the way is missing
};

MatchedPath match_letter_case(LetterCaseIndex& index, const std::string& path, Search search);

// Lists the directory at path ("" is the current one) with readdir.
Outcome list_names(const std::string& path, const std::function<void(std::string_view)>& each);

std::string parent_directory(const std::string& path);

}  // namespace quillmar
