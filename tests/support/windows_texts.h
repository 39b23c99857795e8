#pragma once

#include <string>
#include <vector>

namespace quillmar::testing {

// What a text of the Windows download must not hold, one finding a line
// ("line 12: ..."): a byte that is not printable ASCII, a line longer than
// 79 characters (its line end, LF or CR LF, not counted), or a word or
// phrase that belongs to POSIX systems alone (cron, flock, umask, /srv
// paths and the like), which would send a Windows sysop astray.
std::vector<std::string> windows_text_findings(const std::string& text);

// The findings, one a line, or "(none)".
std::string listed_findings(const std::vector<std::string>& findings);

}  // namespace quillmar::testing
