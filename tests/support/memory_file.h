#pragma once

#include <cstdint>
#include <string>

namespace quillmar {

// A file of the memory file system, as a test sets it up and looks at it.
struct MemoryFile {
  std::string bytes;
  bool read_only = false;
  unsigned permissions = 0644;
  std::uint64_t node = 0;
  // The clock's value at the last write of a byte or more through a handle,
  // or at the last stamp of the file while it was empty.
  std::uint64_t stamp = 0;
  bool held_elsewhere = false;       // as by another program; other handles on it count too
  bool held_by_another_run = false;  // as by another run of this program

  friend bool operator==(const MemoryFile&, const MemoryFile&) = default;
};

// The directory a path names its entry in: "/" separates directories, and
// "" is the current one.
inline std::string directory_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace quillmar
