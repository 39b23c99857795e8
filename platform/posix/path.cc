/*
 * Splits a written name into a drive and a slash-separated path in the caller's DiskPath, which is
 * emptied first so that nothing of an earlier name remains.
 */
#include "platform/posix/path.h"

namespace quillmar {

void disk_path(std::string_view name, DiskPath& disk) {
  disk.drive.clear();
  disk.path.clear();
  disk.outcome = {};
  if (name.find('\0') != std::string_view::npos) {
    disk.outcome = refused(Refusal::name_not_acceptable, Detail::nul_in_name);
    return;
  }
  bool letter = (name.size() >= 2) &&
                ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (letter && name[1] == ':') {
    disk.drive.assign(name.substr(0, 2));
    name.remove_prefix(2);
    // "C:X.ZIP" and "C:\X.ZIP" alike name X.ZIP at the drive's root.
    while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.remove_prefix(1);
    // "C:" or "C:\" alone means the drive's root itself.
    if (name.empty()) name = ".";
  }
  disk.path.assign(name);
  for (char& c : disk.path)
    if (c == '\\') c = '/';
  // Sought after the backslashes are turned, so that both separators count: in "A \B  " the start
  // is 3, and "A /B" is left.
  std::size_t last_start = disk.path.rfind('/') + 1;  // 0 when there is no separator
  std::size_t end = disk.path.size();
  while (end > last_start && disk.path[end - 1] == ' ') --end;
  disk.path.resize(end);
  if (disk.path.empty()) disk.outcome = refused(Refusal::name_not_acceptable, Detail::empty_name);
}

}  // namespace quillmar
