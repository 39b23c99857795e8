/*
 * Prepares names for DOS requests, and takes apart or hashes names as plain text. Both kinds of
 * prepared name come from one routine and differ only in their letters. A refused name has empty
 * text, which elsewhere means the current directory, so ok() is to be asked before the text is
 * used.
 */
#include "platform/dos/names.h"

#include "platform/file_system.h"
#include "platform/letter_case.h"

namespace quillmar {

std::string_view DosName::view() const {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return std::string_view(text, length);
}

namespace {

DosName prepared(std::string_view name, bool in_capitals) {
  DosName prepared;
  if (name.size() > kLongestName) {
    prepared.outcome = refused(Refusal::name_not_acceptable, Detail::name_too_long);
  } else if (name.find('\0') != std::string_view::npos) {
    prepared.outcome = refused(Refusal::name_not_acceptable, Detail::nul_in_name);
  } else if (name.find_first_of("?*") != std::string_view::npos) {
    prepared.outcome = refused(Refusal::name_not_acceptable);
  } else {
    for (std::size_t i = 0; i < name.size(); ++i) {
      char c = name[i] == '/' ? '\\' : name[i];
      // The text starts zeroed, so the byte after the last one copied is already the NUL.
      prepared.text[i] = in_capitals ? capital(c) : c;
    }
  }
  return prepared;
}

}  // namespace

DosName dos_path(std::string_view name) {
  return prepared(name, false);
}

DosName dos_open_name(std::string_view name) {
  return prepared(name, true);
}

std::string_view drive_of(std::string_view canonical) {
  if (canonical.substr(0, 2) != "\\\\") return canonical.substr(0, 2);
  // In "\\SERVER\SHARE\LOG" the backslashes found are at 8 and 14, so the first 14 characters
  // stay; with nothing after the share, the whole name does.
  std::size_t share = canonical.find('\\', 2);
  if (share == std::string_view::npos) return canonical;
  return canonical.substr(0, canonical.find('\\', share + 1));
}

std::uint64_t name_hash(std::string_view name) {
  constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325;
  constexpr std::uint64_t kPrime = 0x100000001b3;
  std::uint64_t hash = kOffsetBasis;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * kPrime;
  return hash;
}

DosName every_entry_of(const DosName& directory) {
  DosName pattern = directory;
  std::size_t length = directory.view().size();
  // "" gives "*.*", "C:" gives "C:*.*" and "C:\LOG" gives "C:\LOG\*.*".
  char last = length == 0 ? '\\' : directory.text[length - 1];
  std::string_view every = last == '\\' || last == ':' ? "*.*" : "\\*.*";
  every.copy(pattern.text + length, every.size());
  return pattern;
}

}  // namespace quillmar
