/*
 * Turns a kind of request into the text of its enumerator, as a string literal that the caller
 * need not free.
 */
#include "tests/support/file_system_request.h"

namespace quillmar {

const char* name_of(Call call) {
  // The switch has no default, so that a compiler that warns of unhandled enumerators can point
  // out a kind added to Call but not here.
  switch (call) {
    case Call::open:
      return "open";
    case Call::open_device:
      return "open_device";
    case Call::read:
      return "read";
    case Call::write:
      return "write";
    case Call::close:
      return "close";
    case Call::flush:
      return "flush";
    case Call::act_for_owner:
      return "act_for_owner";
    case Call::flush_written_files:
      return "flush_written_files";
    case Call::flush_directory:
      return "flush_directory";
    case Call::identity:
      return "identity";
    case Call::length:
      return "length";
    case Call::held_elsewhere:
      return "held_elsewhere";
    case Call::copy_attributes:
      return "copy_attributes";
    case Call::check_removable:
      return "check_removable";
    case Call::replace:
      return "replace";
    case Call::exchange:
      return "exchange";
    case Call::remove:
      return "remove";
    case Call::hold:
      return "hold";
    case Call::read_at:
      return "read_at";
    case Call::write_at:
      return "write_at";
    case Call::list_directory:
      return "list_directory";
    case Call::stamp_empty_file:
      return "stamp_empty_file";
    case Call::names_system_device:
      return "names_system_device";
  }
  // Reached only by a value that matches no case above; callers get a printable text even then,
  // never a null pointer.
  return "?";
}

}  // namespace quillmar
