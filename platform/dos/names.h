#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file_system.h"
#include "platform/outcome.h"

namespace quillmar {

// How names reach DOS. Plain string work, so its tests run on every system.

// A name as DOS takes it, ended by a NUL, in room of its own: no memory is
// taken for it.
struct DosName {
  // Room for the longest name, "\*.*" after it and the NUL.
  char text[kLongestName + 5] = {};
  Outcome outcome;

  bool ok() const { return outcome.ok(); }
  std::string_view view() const;
};

// The name as every request hands it to DOS: "/" turned into "\", which DOS
// takes for a switch character in places, everything else as it stands
// (DOS puts letters in capitals itself and cuts each part to 8.3). Refused
// when it is longer than an open keeps or holds a NUL byte, since the cut
// name is another file, perhaps the log itself; and when it holds "?" or
// "*", which some requests take for every file that matches them.
DosName dos_path(std::string_view name);

// The same for an open, which hands the letters a to z over in capitals.
DosName dos_open_name(std::string_view name);

// The drive of a canonical name, as function 60h gives it: "C:" for
// "C:\BINKLEY\BINKLEY.LOG", "\\SERVER\SHARE" for a name on the network.
std::string_view drive_of(std::string_view canonical);

// A 64-bit hash of a name (FNV-1a), which tells two names of a few apart
// as surely as a disk's node numbers tell files apart.
std::uint64_t name_hash(std::string_view name);

// What find first looks for to see every entry of the directory, named as
// dos_path gives it; "" is the current directory of the current drive.
DosName every_entry_of(const DosName& directory);

}  // namespace quillmar
