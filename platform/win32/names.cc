/*
 * Carries names between OEM code page bytes and the UTF-16 of the wide requests. wide_name takes
 * or refuses a name as a whole, while oem_bytes reports no failure and puts a NUL where a
 * character does not convert. As wide_name refuses a NUL, such a listed name cannot come back as a
 * request for some other file.
 */
#include "platform/win32/names.h"

#include <windows.h>

#include "platform/file_system.h"

namespace quillmar {

namespace {

wchar_t wide_capital(wchar_t c) {
  return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// One character: a surrogate pair stands for one.
std::size_t character_length(std::wstring_view text) {
  bool pair = text.size() > 1 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 &&
              text[1] <= 0xDFFF;
  return pair ? 2 : 1;
}

}  // namespace

Result<std::wstring> wide_name(std::string_view name) {
  Outcome not_a_name = refused(Refusal::name_not_acceptable);
  if (name.size() > kLongestName)
    return {{}, refused(Refusal::name_not_acceptable, Detail::name_too_long)};
  // A character of the command line that the OEM code page lacks is a NUL.
  if (name.find('\0') != std::string_view::npos)
    return {{}, refused(Refusal::name_not_acceptable, Detail::nul_in_name)};
  // MultiByteToWideChar fails on a length of zero, so an empty name is passed as empty before it.
  if (name.empty()) return {{}, {}};
  int size = static_cast<int>(name.size());
  int length = MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
  if (length <= 0) return {{}, not_a_name};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, name.data(), size, wide.data(), length);
  // Done after the conversion, since in a double-byte code page the second byte of a character may
  // equal a letter from a to z.
  for (wchar_t& c : wide) c = wide_capital(c);
  return {wide, {}};
}

std::string oem_bytes(std::wstring_view text) {
  std::string bytes;
  while (!text.empty()) {
    int count = static_cast<int>(character_length(text));
    char converted[8];
    BOOL lacking = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a similar letter could stand in while lacking stayed FALSE.
    int length = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text.data(), count, converted,
                                     sizeof converted, nullptr, &lacking);
    if (length <= 0 || lacking)
      bytes += '\0';
    else
      bytes.append(converted, static_cast<std::size_t>(length));
    text.remove_prefix(static_cast<std::size_t>(count));
  }
  return bytes;
}

}  // namespace quillmar
