#pragma once

#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace quillmar {

// How names reach DOS. Plain string work, so its tests run on every system.

// The name as every request hands it to DOS: "/" turned into "\", which DOS
// takes for a switch character in places, everything else as it stands
// (DOS puts letters in capitals itself and cuts each part to 8.3). Refused
// when it is longer than an open keeps or holds a NUL byte, since the cut
// name is another file, perhaps the log itself; and when it holds "?" or
// "*", which some requests take for every file that matches them.
Result<std::string> dos_path(std::string_view name);

// The same for an open, which hands the letters a to z over in capitals.
Result<std::string> dos_open_name(std::string_view name);

// The drive of a canonical name, as function 60h gives it: "C:" for
// "C:\BINKLEY\BINKLEY.LOG", "\\SERVER\SHARE" for a name on the network.
std::string_view drive_of(std::string_view canonical);

// What find first looks for to see every entry of the directory; "" is the
// current directory of the current drive.
std::string every_entry_of(std::string_view directory);

}  // namespace quillmar
