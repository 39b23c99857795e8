#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace quillmar::testing {

// A directory of its own for one test, removed with everything in it at the end.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Everything a descriptor gives until its end.
std::string read_all(int fd);

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);  // without following a symbolic link
// Where a symbolic link points; "" when the path is no link.
std::string link_target(const std::string& path);
// What a descriptor of this process holds, as the kernel names it.
std::string descriptor_target(int fd);
void make_directory(const std::string& path);
// Sets the file's modification time to a fixed day in 2001.
void set_old_date(const std::string& path);
// Seconds since the epoch of the file's modification time.
time_t modification_time(const std::string& path);
// Every entry under a directory with its bytes (none for anything but an
// ordinary file), for "nothing else changed".
std::map<std::string, std::string> snapshot(const std::string& root);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> directory_entries(const std::string& path);

}  // namespace quillmar::testing
