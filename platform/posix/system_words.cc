/*
 * Finds the system's words for a failure: code_for reduces the outcome to one errno value, and the
 * C library's description of it is returned, or an empty view when there is none.
 */
#include <string.h>

#include <cerrno>

#include "platform/system_words.h"

namespace quillmar {

namespace {

int code_for(const Outcome& outcome) {
  // The system's own code wins over the medium, and the medium over the refusal: write_protected
  // together with access_denied gives EROFS, not EACCES.
  if (outcome.system_code != 0) return outcome.system_code;
  switch (outcome.medium) {
    case MediumFailure::none:
      break;
    case MediumFailure::write_protected:
      return EROFS;
    case MediumFailure::unit_not_recognised:
      return ENXIO;
    default:
      return EIO;
  }
  switch (outcome.refusal) {
    case Refusal::none:
      return 0;
    case Refusal::file_not_found:
    case Refusal::path_not_found:
      return ENOENT;
    case Refusal::too_many_open_files:
      return EMFILE;
    case Refusal::access_denied:
    case Refusal::remove_current_directory:
      return EACCES;
    case Refusal::not_enough_memory:
    case Refusal::program_memory_exhausted:
      return ENOMEM;
    case Refusal::invalid_drive:
      return ENODEV;
    case Refusal::not_same_device:
      return EXDEV;
    case Refusal::no_more_files:
      return ENFILE;
    case Refusal::name_not_acceptable:
      return ENAMETOOLONG;
    case Refusal::medium_full:
      return ENOSPC;
    case Refusal::invalid_function:
      return ENOSYS;
    case Refusal::invalid_handle:
      return EBADF;
    case Refusal::sharing_violation:
      return EBUSY;
    case Refusal::other:
      break;
  }
  return 0;
}

}  // namespace

// glibc's description, which no locale changes and which needs no buffer.
std::string_view system_words(const Outcome& outcome) {
  int code = code_for(outcome);
  if (code == 0) return {};
  // Null for a number that glibc does not know, from which a string_view must not be built.
  const char* words = strerrordesc_np(code);
  return words ? std::string_view(words) : std::string_view();
}

}  // namespace quillmar
