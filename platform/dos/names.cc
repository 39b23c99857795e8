#include "platform/dos/names.h"

#include "platform/file_system.h"
#include "platform/letter_case.h"

namespace quillmar {

Result<std::string> dos_path(std::string_view name) {
  if (name.size() > kLongestName)
    return {{}, refused(Refusal::name_not_acceptable, Detail::name_too_long)};
  if (name.find('\0') != std::string_view::npos)
    return {{}, refused(Refusal::name_not_acceptable, Detail::nul_in_name)};
  if (name.find_first_of("?*") != std::string_view::npos)
    return {{}, refused(Refusal::name_not_acceptable)};
  std::string path(name);
  for (char& c : path)
    if (c == '/') c = '\\';
  return {path, {}};
}

Result<std::string> dos_open_name(std::string_view name) {
  return dos_path(in_capitals(name));
}

std::string_view drive_of(std::string_view canonical) {
  if (canonical.substr(0, 2) != "\\\\") return canonical.substr(0, 2);
  std::size_t share = canonical.find('\\', 2);
  if (share == std::string_view::npos) return canonical;
  return canonical.substr(0, canonical.find('\\', share + 1));
}

std::string every_entry_of(std::string_view directory) {
  std::string pattern(directory);
  char last = pattern.empty() ? '\\' : pattern.back();
  if (last != '\\' && last != '/' && last != ':') pattern += '\\';
  if (directory.empty()) pattern.clear();
  return pattern + "*.*";
}

}  // namespace quillmar
