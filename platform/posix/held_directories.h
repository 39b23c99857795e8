#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/descriptor.h"

namespace quillmar {

// The directories that the run's walks pass through, held open for the
// walks after: a log names the same few directories line after line, and
// looking at a held directory's name once more takes one request where
// opening the directory afresh takes three.
//
// Life cycle:
//   - the current directory and the root, the process's own, are opened at
//     the first walk that starts from them and given to every walk after;
//   - a directory that a walk reaches through a held one is taken over, up
//     to kMostHeldDirectories of them, and lent to that walk;
//   - a later walk is lent it only when its name, looked at again in the
//     held directory before it and without following a link, still gives
//     that very directory: what a fresh walk would open there (see walk.cc);
//   - everything held is closed when the holder goes and never before, so
//     a place may keep what it was lent for as long as the holder lives.
class HeldDirectories {
 public:
  // A directory held, with its identity when it was taken over.
  struct Held {
    Handle directory = -1;  // the held directory it lies in
    std::string name;       // its entry there, as on disk
    Descriptor handle;
    dev_t device = 0;
    ino_t inode = 0;
  };

  // The current directory ("." ) or the root ("/"), lent; invalid, with
  // errno, when it cannot be opened, and asked for again at the next walk.
  Descriptor start(bool at_root);
  // The directory held under `name` in the held `directory`, if any.
  const Held* find(Handle directory, std::string_view name) const;
  // `entry`, the directory `name` in `directory`, held and lent when
  // `directory` is held and there is room; otherwise given back as it is.
  Descriptor take(Handle directory, std::string_view name, Descriptor entry,
                  const struct stat& status);

 private:
  bool holds(Handle directory) const;

  Descriptor current_;
  Descriptor root_;
  std::vector<Held> held_;
};

// Directories below the start held at most: a mailer keeps its files in a
// few; the walks to any beyond them open theirs afresh.
inline constexpr std::size_t kMostHeldDirectories = 16;

inline bool is_held_directory(const HeldDirectories::Held& held, const struct stat& status) {
  return S_ISDIR(status.st_mode) && status.st_dev == held.device && status.st_ino == held.inode;
}

}  // namespace quillmar
