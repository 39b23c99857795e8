#pragma once

#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace quillmar {

// Names reach the floors above as bytes of the OEM code page (GetOEMCP),
// the one DOS and console mailers write their logs in, and reach Win32 only
// through its wide requests, in UTF-16.

// The name as every request hands it to the system: only the letters a to z
// that stand as whole characters in capitals, never a byte inside a
// double-byte character. Refused as a name when it is longer than an open
// keeps (counted in those bytes) or holds a NUL byte, since the cut name is
// another file, perhaps the log itself; and when its bytes are no text of
// the code page.
Result<std::wstring> wide_name(std::string_view name);

// The bytes of the code page for UTF-16 text, without a best fit: a
// character that the code page lacks becomes a NUL byte, which wide_name
// refuses, so that no other file is reached in its place.
std::string oem_bytes(std::wstring_view text);

}  // namespace quillmar
