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

Outcome make_way_for_new_file(const char* name) {
  if (names_dos_device(name)) return refused(Refusal::access_denied, Detail::not_ordinary_file);
  Result<unsigned> attributes = dos_attributes(name);
  if (names_nothing(attributes.outcome)) return {};
  if (!attributes.ok()) return attributes.outcome;
  if (attributes.value & (attribute::directory | attribute::volume_label))
    return refused(Refusal::access_denied, Detail::not_ordinary_file);
  if (attributes.value & attribute::read_only)
    return refused(Refusal::access_denied, Detail::read_only);
  // A file that DOS would not let the run write, though its attribute
  // says nothing (a network drive's rights, DOSBox's host file), is
  // read-only too: nothing but an ordinary file comes this far, and opening
  // it changes nothing until a byte is written.
  Result<int> writable = dos_open(name, DosAccess::write);
  if (!writable.ok()) return writable.outcome;
  if (Outcome closed = dos_close(writable.value); !closed.ok()) return closed;
  if (attributes.value & (attribute::hidden | attribute::system)) {
    Outcome made_plain = dos_set_attributes(name, 0);
    if (!made_plain.ok()) return made_plain;
  }
  return dos_delete(name);
}

}  // namespace quillmar
