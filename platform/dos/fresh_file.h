#pragma once

#include "platform/outcome.h"

namespace quillmar {

// Whether DOS takes the name for one of its devices (CON, PRN, NUL, COM1,
// CLOCK$, and any a driver adds), in any directory and with any extension:
// DOS itself is asked, by the device bit of the handle it opens.
bool names_dos_device(const char* name);

// Access denied when the ordinary file is read-only: by its attribute, or
// by an open for writing that DOS refuses though the attribute says nothing
// (a network drive's rights; in DOSBox, a host file its user may not
// write). The open is closed at once: it changes nothing until a byte is
// written.
Outcome refuse_read_only(const char* name, unsigned attributes);

// Makes way for the run's own new file under `name`: a device there, a
// directory, a volume label or a read-only file is access denied; any
// other file, left by a run that stopped, is deleted without a byte of it
// read or written, its hidden or system attribute taken off first, since
// DOS deletes no such file. Nothing there is no failure.
Outcome make_way_for_new_file(const char* name);

}  // namespace quillmar
