/*
 * Tells whether an open file lies on one of the kernel's own file systems by comparing the type
 * that fstatfs gives with a fixed list, and remembers the answer by device number for later files.
 */
#include "platform/posix/pseudo_file_system.h"

#include <linux/magic.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/posix/errors.h"
#include "platform/posix/system_calls.h"

namespace quillmar {

namespace {

// Types that <linux/magic.h> does not name; the kernel's sources define them.
constexpr unsigned long kConfigfsMagic = 0x62656570;
constexpr unsigned long kFusectlMagic = 0x65735543;
constexpr unsigned long kNfsdMagic = 0x6e667364;
constexpr unsigned long kRpcPipefsMagic = 0x67596969;
constexpr unsigned long kMqueueMagic = 0x19800202;

// The 17 must match the entries: with fewer, the places left over would be 0, and a type of 0
// would count as pseudo.
constexpr std::array<unsigned long, 17> kPseudoTypes = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,      CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC,
    TRACEFS_MAGIC,    SECURITYFS_MAGIC, kConfigfsMagic,     BPF_FS_MAGIC,        EFIVARFS_MAGIC,
    PSTOREFS_MAGIC,   BINFMTFS_MAGIC,   kFusectlMagic,      kNfsdMagic,          SELINUX_MAGIC,
    kRpcPipefsMagic,  kMqueueMagic,
};

}  // namespace

Result<bool> PseudoFileSystems::holds(Handle handle, std::uint64_t device) {
  if (auto known = known_.find(device); known != known_.end()) return {known->second, {}};
  struct statfs file_system;
  // A failure is not remembered, so the next file of that device asks again.
  if (system_calls.fstatfs(handle, &file_system) != 0)
    return {false, outcome_of_errno(errno, Request::other)};
  unsigned long type = type_of(file_system);
  bool pseudo = std::find(kPseudoTypes.begin(), kPseudoTypes.end(), type) != kPseudoTypes.end();
  known_[device] = pseudo;
  return {pseudo, {}};
}

}  // namespace quillmar
