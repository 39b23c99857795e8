#pragma once

#include <sys/vfs.h>

#include <cstdint>
#include <map>

#include "platform/file_system.h"

namespace quillmar {

// The kernel's own file systems (proc, sysfs, cgroup and the like) hold
// files that say they are ordinary and empty, yet read and write like
// devices: writing a byte back to one sets a kernel value. Each file
// system's type is asked once, by its device number.
class PseudoFileSystems {
 public:
  // True when the open file lies on such a file system.
  Result<bool> holds(Handle handle, std::uint64_t device);

 private:
  std::map<std::uint64_t, bool> known_;
};

// A file system's type, as <linux/magic.h> numbers them.
inline unsigned long type_of(const struct statfs& file_system) {
  // f_type is signed on some systems; the magic numbers are 32 bits.
  return static_cast<unsigned long>(file_system.f_type) & 0xffffffffUL;
}

}  // namespace quillmar
