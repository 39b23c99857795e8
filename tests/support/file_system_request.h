#pragma once

#include <cstddef>
#include <string>

#include "platform/file_system.h"

namespace quillmar {

// Each kind of request the program can make of a file system.
enum class Call {
  act_for_owner,
  open,
  open_device,
  read,
  write,
  close,
  flush,
  flush_written_files,
  flush_directory,
  identity,
  length,
  held_elsewhere,
  copy_attributes,
  check_removable,
  replace,
  exchange,
  remove,
  hold,
  read_at,
  write_at,
  list_directory,
  stamp_empty_file,
  names_system_device,
};

// Every kind that gives an outcome, and so can fail, for the tests that go
// through them all: a new kind goes in this list too.
constexpr Call kEveryFallibleCall[] = {
    Call::act_for_owner,   Call::open,
    Call::open_device,     Call::read,
    Call::write,           Call::close,
    Call::flush,           Call::flush_written_files,
    Call::flush_directory, Call::identity,
    Call::length,          Call::held_elsewhere,
    Call::copy_attributes, Call::check_removable,
    Call::replace,         Call::exchange,
    Call::remove,          Call::hold,
    Call::read_at,         Call::write_at,
    Call::list_directory,  Call::stamp_empty_file,
};

// A question of names alone gives a yes or a no, never a failure.
inline bool can_fail(Call call) {
  return call != Call::names_system_device;
}

const char* name_of(Call call);

// One request as it was made, so that a test can tell what it reached.
struct Request {
  Call call = Call::open;
  Handle handle = -1;            // the handle it named, or the one an open gave; -1 for none
  std::string path;              // the name it named; for a replace or a swap, the one replaced
  Access access = Access::read;  // an open's
  std::size_t bytes = 0;         // the bytes a write was asked to write
};

}  // namespace quillmar
