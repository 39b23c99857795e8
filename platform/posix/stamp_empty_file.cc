// Stamping an empty file with the current date. A write of no bytes renews
// no date, but a truncate does, also to the length the file already has.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/errors.h"
#include "platform/posix/file_system.h"
#include "platform/posix/system_calls.h"

namespace quillmar {

// The length is asked right before the cut, so that a file another program
// filled since the run read it is left alone; one filled between the two
// requests would be cut (see the known limits in docs/platforms.md).
Outcome PosixFileSystem::stamp_empty_file(Handle handle) {
  struct stat status;
  if (system_calls.fstat(handle, &status) != 0) return outcome_of_errno(errno, Request::other);
  if (status.st_size != 0) return {};
  int cut = retried_on_interrupt([&] { return system_calls.ftruncate(handle, 0); });
  if (cut != 0) return outcome_of_errno(errno, Request::write);
  note_written(handle);
  return {};
}

}  // namespace quillmar
