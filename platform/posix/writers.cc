/*
 * Works out who may write a file from its mode bits and its access ACL, then judges whether that
 * lets in anyone besides root and one given user. writers_of fills a Writers from the status
 * first, and an ACL, when there is one, adds named users and groups and replaces the answer for
 * the owning group. others_may_write asks the system nothing and works on that record alone.
 */
#include "platform/posix/writers.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/posix/descriptor.h"
#include "platform/posix/errors.h"
#include "platform/posix/system_calls.h"

namespace quillmar {

namespace {

// The kernel's form of an access ACL: a version, then entries of a tag, a
// permission and an id, each in little-endian order.
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr std::size_t kHeader = 4;
constexpr std::size_t kEntry = 8;
constexpr std::uint16_t kUser = 0x02;
constexpr std::uint16_t kGroupObject = 0x04;
constexpr std::uint16_t kGroup = 0x08;
constexpr std::uint16_t kMask = 0x10;
constexpr std::uint16_t kWrite = 0x02;

struct AclEntry {
  std::uint16_t tag;
  std::uint16_t permissions;
  std::uint32_t id;
};

// Goes from the last byte down, so the bytes e8 03 give 0x03, then 0x03e8, which is 1000.
std::uint32_t little_endian(const unsigned char* bytes, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

AclEntry entry_at(const unsigned char* bytes) {
  return {static_cast<std::uint16_t>(little_endian(bytes, 2)),
          static_cast<std::uint16_t>(little_endian(bytes + 2, 2)), little_endian(bytes + 4, 4)};
}

// Without a mask entry nothing is held back, so the entries' own permissions stand.
bool mask_lets_write(const std::vector<AclEntry>& entries) {
  for (const AclEntry& entry : entries)
    if (entry.tag == kMask) return entry.permissions & kWrite;
  return true;
}

void add_acl_writers(Writers& writers, const std::vector<AclEntry>& entries) {
  // Settled before the loop, because the mask may come after the entries it limits.
  bool masked_out = !mask_lets_write(entries);
  for (const AclEntry& entry : entries) {
    if (masked_out || !(entry.permissions & kWrite)) continue;
    if (entry.tag == kUser) writers.users.push_back(entry.id);
    if (entry.tag == kGroup) writers.groups.push_back(entry.id);
  }
  // With an ACL the group bits are the mask; the owning group's own entry says the rest.
  writers.group_may = false;
  for (const AclEntry& entry : entries)
    if (entry.tag == kGroupObject) writers.group_may = !masked_out && (entry.permissions & kWrite);
}

}  // namespace

Result<Writers> writers_of(Handle handle, const struct stat& status) {
  Writers writers;
  writers.owner = status.st_uid;
  writers.group = status.st_gid;
  writers.group_may = status.st_mode & S_IWGRP;
  writers.anyone_may = status.st_mode & S_IWOTH;
  // Room for 64 entries, 516 bytes in all; a longer ACL fails with ERANGE.
  unsigned char acl[kHeader + 64 * kEntry];
  ssize_t size = system_calls.getxattr(reopening_name(handle).c_str(), kAccessAcl, acl, sizeof acl);
  if (size < 0) {
    if (errno == ENODATA || errno == ENOTSUP) return {writers, {}};
    // An ACL longer than the buffer names more writers than any sound setup.
    if (errno == ERANGE)
      writers.anyone_may = true;
    else
      return {writers, outcome_of_errno(errno, Request::read)};
    return {writers, {}};
  }
  std::vector<AclEntry> entries;
  // A tail shorter than a whole entry is left unread: 44 bytes give five entries, at 4, 12, 20, 28
  // and 36.
  for (std::size_t at = kHeader; at + kEntry <= static_cast<std::size_t>(size); at += kEntry)
    entries.push_back(entry_at(acl + at));
  add_acl_writers(writers, entries);
  return {writers, {}};
}

// The owner counts even without a write bit, since an owner can change the mode. Group members are
// not looked up, so a writable group other than 0 counts even if `acting` is its only member.
bool others_may_write(const Writers& writers, uid_t acting) {
  if (writers.owner != 0 && writers.owner != acting) return true;
  if (writers.anyone_may) return true;
  if (writers.group_may && writers.group != 0) return true;
  for (uid_t user : writers.users)
    if (user != 0 && user != acting) return true;
  for (gid_t group : writers.groups)
    if (group != 0) return true;
  return false;
}

}  // namespace quillmar
