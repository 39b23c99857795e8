#include "tests/support/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillmar::testing {

namespace {

// Every directory from the root to `path` may be searched by anyone, and
// none has a dot in its name: tests run the program as another user in the
// scratch directory, and name files there by absolute paths, where a dot
// above the log would move the temporary name.
bool fit_for_scratch(const std::filesystem::path& path) {
  if (!path.is_absolute()) return false;
  std::filesystem::path walked;
  for (const auto& part : path) {
    walked /= part;
    struct stat status {};
    if (stat(walked.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    if ((status.st_mode & S_IXOTH) == 0) return false;
    if (part.string().find('.') != std::string::npos) return false;
  }
  return true;
}

// TMPDIR when it fits, else /tmp: the checkout's place and TMPDIR may be a
// 0700 home, where another user reaches nothing.
std::filesystem::path scratch_base() {
  std::error_code ignored;
  std::filesystem::path chosen = std::filesystem::temp_directory_path(ignored);
  if (fit_for_scratch(chosen)) return chosen;
  return "/tmp";
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (scratch_base() / "quillmar-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // Give back write permission first, so that read-only fixtures go too.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool file_exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

std::string link_target(const std::string& path) {
  char target[4096];
  ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length < 0 ? "" : std::string(target, static_cast<std::size_t>(length));
}

std::string descriptor_target(int fd) {
  return link_target("/proc/self/fd/" + std::to_string(fd));
}

void make_directory(const std::string& path) {
  std::filesystem::create_directories(path);
}

void set_old_date(const std::string& path) {
  timespec times[2] = {{978307200, 0}, {978307200, 0}};  // 2001-01-01
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("cannot date " + path);
}

time_t modification_time(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) throw std::runtime_error("no such file " + path);
  return status.st_mtim.tv_sec;
}

std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string name = entry.path().string().substr(root.size());
    files[name] = entry.is_regular_file() && !entry.is_symlink() ? read_file(entry.path()) : "";
  }
  return files;
}

std::vector<std::string> directory_entries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quillmar::testing
