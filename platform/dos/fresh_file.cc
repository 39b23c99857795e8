/*
 * Finds out by asking DOS whether a name may go to a new file, and clears the name when it may.
 * The device test and the write test each open the file for real and close the handle again before
 * anything else is done. The delete comes last, after every check has passed.
 */
#include "platform/dos/fresh_file.h"

#include "platform/dos/requests.h"

namespace quillmar {

bool names_dos_device(const char* name) {
  Result<int> opened = dos_open(name, DosAccess::read);
  if (!opened.ok()) return false;
  Result<unsigned> information = dos_device_information(opened.value);
  (void)dos_close(opened.value);
  return information.ok() && (information.value & kIsDevice);
}

Outcome refuse_read_only(const char* name, unsigned attributes) {
  if (attributes & attribute::read_only) return refused(Refusal::access_denied, Detail::read_only);
  Result<int> writable = dos_open(name, DosAccess::write);
  if (!writable.ok()) return writable.outcome;
  return dos_close(writable.value);
}

Outcome make_way_for_new_file(const char* name) {
  if (names_dos_device(name)) return refused(Refusal::access_denied, Detail::not_ordinary_file);
  Result<unsigned> attributes = dos_attributes(name);
  // Tested before the general failure below, since a name with nothing under it is success here.
  if (names_nothing(attributes.outcome)) return {};
  if (!attributes.ok()) return attributes.outcome;
  if (attributes.value & (attribute::directory | attribute::volume_label))
    return refused(Refusal::access_denied, Detail::not_ordinary_file);
  if (Outcome writable = refuse_read_only(name, attributes.value); !writable.ok()) return writable;
  if (attributes.value & (attribute::hidden | attribute::system)) {
    // The 0 clears all attributes at once; none needs keeping, as the delete follows.
    Outcome made_plain = dos_set_attributes(name, 0);
    if (!made_plain.ok()) return made_plain;
  }
  return dos_delete(name);
}

}  // namespace quillmar
