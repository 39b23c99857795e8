#include "platform/posix/held_directories.h"

#include <fcntl.h>

#include "platform/posix/system_calls.h"

namespace quillmar {

Descriptor HeldDirectories::start(bool at_root) {
  Descriptor& start = at_root ? root_ : current_;
  if (!start.valid())
    start = Descriptor(system_calls.open(at_root ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
  return Descriptor::lent(start.get());
}

// The newest first: one taken over when the name came to give another
// directory stands for that name from then on.
const HeldDirectories::Held* HeldDirectories::find(Handle directory, std::string_view name) const {
  for (auto held = held_.rbegin(); held != held_.rend(); ++held)
    if (held->directory == directory && held->name == name) return &*held;
  return nullptr;
}

bool HeldDirectories::holds(Handle directory) const {
  if (directory < 0) return false;
  if (directory == current_.get() || directory == root_.get()) return true;
  for (const Held& held : held_)
    if (held.handle.get() == directory) return true;
  return false;
}

Descriptor HeldDirectories::take(Handle directory, std::string_view name, Descriptor entry,
                                 const struct stat& status) {
  // "." and ".." are walked afresh: the walk decides where ".." stops.
  if (name == "." || name == "..") return entry;
  if (!entry.owned() || held_.size() >= kMostHeldDirectories || !holds(directory)) return entry;
  if (held_.capacity() == 0) held_.reserve(kMostHeldDirectories);
  Handle handle = entry.get();
  held_.push_back({directory, std::string(name), std::move(entry), status.st_dev, status.st_ino});
  return Descriptor::lent(handle);
}

}  // namespace quillmar
