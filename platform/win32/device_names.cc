#include "platform/win32/device_names.h"

#include <array>

namespace quillmar {

namespace {

constexpr std::array<std::wstring_view, 6> kDevices = {L"CON", L"PRN",    L"AUX",
                                                       L"NUL", L"CONIN$", L"CONOUT$"};
// COM1 to COM9 and LPT1 to LPT9.
constexpr std::array<std::wstring_view, 2> kNumberedDevices = {L"COM", L"LPT"};

bool numbered_device(std::wstring_view base) {
  if (base.size() != 4 || base[3] < L'1' || base[3] > L'9') return false;
  for (std::wstring_view device : kNumberedDevices)
    if (base.substr(0, 3) == device) return true;
  return false;
}

// The last component, without a drive, up to a colon (a stream, or a
// device's own colon) and the first dot, without blanks at its end.
std::wstring_view base_name(std::wstring_view name) {
  if (name.size() >= 2 && name[1] == L':') name.remove_prefix(2);
  std::size_t separator = name.find_last_of(L"\\/");
  if (separator != std::wstring_view::npos) name.remove_prefix(separator + 1);
  name = name.substr(0, name.find_first_of(L":."));
  while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
  return name;
}

}  // namespace

bool names_windows_device(std::wstring_view name) {
  std::wstring_view base = base_name(name);
  for (std::wstring_view device : kDevices)
    if (base == device) return true;
  return numbered_device(base);
}

}  // namespace quillmar
