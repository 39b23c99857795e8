#include "platform/posix/acting_user.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/posix/system_calls.h"

namespace quillmar {

namespace {

struct Identity {
  gid_t group = 0;
  std::vector<gid_t> groups;
  bool known = false;  // false when the account could not be looked up
};

// The owner's account: its own group and every group it belongs to.
Identity identity_of(uid_t owner, gid_t log_group) {
  std::vector<char> buffer(16384);
  passwd account{};
  passwd* found = nullptr;
  int error;
  while ((error = system_calls.getpwuid_r(owner, &account, buffer.data(), buffer.size(), &found)) ==
         ERANGE)
    buffer.resize(buffer.size() * 2);
  if (error != 0) return {};
  if (!found) return {log_group, {log_group}, true};  // a uid without an account
  std::vector<gid_t> groups(32);
  int count = static_cast<int>(groups.size());
  while (system_calls.getgrouplist(account.pw_name, account.pw_gid, groups.data(), &count) < 0) {
    if (count <= static_cast<int>(groups.size())) return {};
    groups.resize(static_cast<std::size_t>(count));
  }
  groups.resize(static_cast<std::size_t>(count));
  return {account.pw_gid, groups, true};
}

}  // namespace

Outcome act_for_owner(uid_t owner, gid_t log_group) {
  uid_t started = system_calls.geteuid();
  if (started == owner) return {};
  if (started != 0) return refused(Refusal::access_denied, Detail::not_the_owner);
  Identity identity = identity_of(owner, log_group);
  if (!identity.known) return refused(Refusal::access_denied, Detail::identity_refused);
  // The groups first: once the uid is given up, they can no longer be set.
  if (system_calls.setgroups(identity.groups.size(), identity.groups.data()) != 0 ||
      system_calls.setresgid(identity.group, identity.group, identity.group) != 0 ||
      system_calls.setresuid(owner, owner, owner) != 0)
    return refused(Refusal::access_denied, Detail::identity_refused);
  return {};
}

}  // namespace quillmar
