#pragma once

#include <cerrno>

#include "failure/error.h"

namespace quillmar::testing {

// Every errno value that the POSIX layer's table names, with the error
// number a sysop sees for it: after a creation, and after any other request.
struct PosixError {
  int value;
  const char* name;
  Error number;
  Error at_creation;
};

inline constexpr PosixError kPosixErrors[] = {
    {ENOENT, "ENOENT", Error::no_such_file, Error::no_such_file},
    {ENOTDIR, "ENOTDIR", Error::no_such_directory, Error::no_such_directory},
    {ELOOP, "ELOOP", Error::no_such_directory, Error::no_such_directory},
    {EACCES, "EACCES", Error::access_denied, Error::access_denied},
    {EPERM, "EPERM", Error::access_denied, Error::access_denied},
    {EISDIR, "EISDIR", Error::access_denied, Error::access_denied},
    {EEXIST, "EEXIST", Error::access_denied, Error::access_denied},
    {EMFILE, "EMFILE", Error::no_handle_left, Error::no_handle_left},
    {ENFILE, "ENFILE", Error::no_handle_left, Error::no_handle_left},
    {ENOMEM, "ENOMEM", Error::no_memory_for_request, Error::no_memory_for_request},
    {EXDEV, "EXDEV", Error::other_drive, Error::other_drive},
    {ENAMETOOLONG, "ENAMETOOLONG", Error::name_not_acceptable, Error::name_not_acceptable},
    {EBADF, "EBADF", Error::refused, Error::refused},
    {EROFS, "EROFS", Error::write_protected, Error::write_protected},
    {EIO, "EIO", Error::medium_fault, Error::medium_fault},
    {ENXIO, "ENXIO", Error::unit_not_recognised, Error::unit_not_recognised},
    {ENODEV, "ENODEV", Error::unit_not_recognised, Error::unit_not_recognised},
    // A full medium; a creation that finds no room found the directory full.
    {ENOSPC, "ENOSPC", Error::medium_full, Error::access_denied},
    {EDQUOT, "EDQUOT", Error::medium_full, Error::access_denied},
    {EFBIG, "EFBIG", Error::medium_full, Error::access_denied},
};

// A value the table does not name: a refusal with no number of its own.
inline constexpr PosixError kUnnamedPosixError = {EOVERFLOW, "EOVERFLOW", Error::refused,
                                                  Error::refused};

// Whether the value says the medium is full, which only a request that
// writes or makes something can meet.
constexpr bool full_medium(const PosixError& error) {
  return error.value == ENOSPC || error.value == EDQUOT || error.value == EFBIG;
}

}  // namespace quillmar::testing
