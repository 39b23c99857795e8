#pragma once

#include <string_view>

namespace quillmar {

// Whether Windows takes the name for one of its devices rather than a file:
// its last component, up to a colon or the first dot and without blanks at
// its end, is CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$ or
// CONOUT$, in any directory and with any extension. Decided by this list,
// not by the system, whose answer differs between Windows versions and
// wine. The name is in capitals, as an open prepares it.
bool names_windows_device(std::wstring_view name);

}  // namespace quillmar
