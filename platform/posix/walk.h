#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/descriptor.h"
#include "platform/posix/held_directories.h"
#include "platform/posix/letter_case_index.h"
#include "platform/posix/path.h"
#include "platform/posix/writers.h"

namespace quillmar {

// A symbolic link met on the way to a file, with who may write the
// directory it lies in: judged once the user the run acts for is known.
struct LinkOnTheWay {
  uid_t owner = 0;
  Writers directory;
};

// Where a name leads on disk. The path is followed one component at a time
// from the current directory (or the root), each through the handle of the
// directory before it, so that what was looked at is what is acted on:
// every later request is made relative to `directory`, never by the path
// again. Each component is taken as written where it exists, otherwise as
// the letter-case index finds it; symbolic links are followed and noted.
struct Place {
  Descriptor directory;  // a path-only handle of the directory that holds the entry, maybe lent
  std::string directory_path;  // as matched, "" for the current directory
  std::string name;            // the entry: as on disk when it exists, else as written
  Descriptor entry;            // a path-only handle of the entry, when it exists
  struct stat status {};       // the entry's, never a link's
  bool exists = false;
  std::vector<LinkOnTheWay> links;
  Outcome outcome;

  std::string path() const;
  // Nothing, its handles closed, the room of its texts kept.
  void clear();
};

// What the run's walks keep from one to the next, one walk at a time: the
// directories held open, and room for a name's path and its parts, used
// again, so that a walk in the steady state takes no memory.
struct Walks {
  HeldDirectories held;
  DiskPath path;
  std::vector<std::string> pending;  // the parts still to follow, the next one last
};

// Lists a directory that the walk holds: its handle and its path as matched.
using DirectoryLister = std::function<Outcome(Handle directory, const std::string& path,
                                              const std::function<void(std::string_view)>& each)>;

// What the walk does with a symbolic link as the last component.
enum class Last { followed, as_it_is };

// Follows the name as the log or the command line gives it (see disk_path)
// into `place`, whose room is used again, through the directories that
// `walks` holds where they are still what the name gives. A directory
// missing on the way is path_not_found; a missing last component is no
// failure: the place then says where it would be made.
void walk(std::string_view name, Walks& walks, LetterCaseIndex& index,
          const DirectoryLister& lister, Place& place, Last last = Last::followed);

// The entry of the place looked at once more, in the same directory and
// under the same name, a link taken as it is.
Place look_again(const Place& place);

// Access denied unless every link on the way belongs to root or to
// `acting` and lies in a directory that no one else may write.
Outcome judge_links(const Place& place, uid_t acting);

// Lists a directory through a handle of it, path-only ones included.
Outcome list_names_through(Handle directory, const std::function<void(std::string_view)>& each);

}  // namespace quillmar
