/*
 * Sorts an errno value, in light of the request that met it, into a refusal of the request or a
 * failure of the medium, then attaches the number itself, so that values sharing one refusal can
 * still be told apart.
 */
#include "platform/posix/errors.h"

#include <cerrno>

namespace quillmar {

namespace {

Outcome outcome_without_code(int error, Request request) {
  switch (error) {
    case 0:
      return {};
    case ENOENT:
      return refused(Refusal::file_not_found);
    case ENOTDIR:
    case ELOOP:
      return refused(Refusal::path_not_found);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
      return refused(Refusal::access_denied);
    case EMFILE:
    case ENFILE:
      return refused(Refusal::too_many_open_files);
    case ENOMEM:
      return refused(Refusal::not_enough_memory);
    case EXDEV:
      return refused(Refusal::not_same_device);
    case ENAMETOOLONG:
      return refused(Refusal::name_not_acceptable);
    case EBADF:
      return refused(Refusal::invalid_handle);
    case EROFS:
      return failed(MediumFailure::write_protected);
    // Every request but a read counts as a write here: EIO from an fstat, passed as
    // Request::other, gives write_fault.
    case EIO:
      return failed(request == Request::read ? MediumFailure::read_fault
                                             : MediumFailure::write_fault);
    case ENXIO:
    case ENODEV:
      return failed(MediumFailure::unit_not_recognised);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      // A creation that finds no room is a full directory; anything else
      // found the medium full.
      return refused(request == Request::create ? Refusal::access_denied : Refusal::medium_full);
    // EINVAL, for one, lands here, so a caller to whom it means something special must test errno
    // before converting it.
    default:
      return refused(Refusal::other);
  }
}

}  // namespace

Outcome outcome_of_errno(int error, Request request) {
  return with_code(outcome_without_code(error, request), error);
}

}  // namespace quillmar
