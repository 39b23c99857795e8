// The least durable work a rewrite pass over a mailer's log can do, as the
// yardstick bench/run holds QUILLMAR against (see bench/least_pass.md): the
// same files, the same durable requests, and nothing else.
//
//   least_pass [--walk | --walk-by-name] LOG   (where quillmar.log lies)
//
// With --walk each received file is reached as QUILLMAR reaches it on POSIX:
// from the current directory, through the directories on the way, held
// from the first file that reaches each and looked at again for each file
// after, the file as a path-only handle with its status, opened for data
// by its number in /proc/self/fd (opened once). With --walk-by-name the same,
// but the file opened for data by its name in place of the path-only handle
// and the reopen.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kBlock = 1024 * 1024;
constexpr const char* kJournal = "quillmar.log";
constexpr const char kTag[] = "BINK Received-";
constexpr std::size_t kTagLength = sizeof kTag - 1;
constexpr std::size_t kTagColumn = 18;   // counted from 0
constexpr std::size_t kMarkColumn = 21;  // the K that becomes k
constexpr std::size_t kPathColumn = 37;
constexpr const char* kBundleCodes[] = {"mo", "tu", "we", "th", "fr", "sa", "su", "pk"};

[[noreturn]] void fail(const char* what) {
  perror(what);
  std::exit(1);
}

void write_all(int fd, const char* bytes, std::size_t count) {
  if (write(fd, bytes, count) != static_cast<ssize_t>(count)) fail("write");
}

bool is_bundle(const char* path, std::size_t length) {
  if (length < 2) return false;
  const char* pair = path + (length >= 3 ? length - 3 : 0);
  for (const char* code : kBundleCodes) {
    if (pair[0] == code[0] && pair[1] == code[1]) return true;
  }
  return false;
}

// The temporary log's name: up to and with the first dot, then "$$$".
std::string temporary_name(const std::string& log) {
  std::size_t dot = log.find('.');
  return dot == std::string::npos ? log + ".$$$" : log.substr(0, dot + 1) + "$$$";
}

// Gathers the temporary log's bytes and writes them a block at a time.
struct Output {
  int fd;
  char bytes[kBlock];
  std::size_t held = 0;

  void put(const char* from, std::size_t count) {
    while (count > 0) {
      std::size_t n = count < kBlock - held ? count : kBlock - held;
      std::memcpy(bytes + held, from, n);
      held += n;
      from += n;
      count -= n;
      if (held == kBlock) hand_over();
    }
  }
  void hand_over() {
    if (held > 0) write_all(fd, bytes, held);
    held = 0;
  }
};

// A directory on the way that the walk holds for the walks after: the
// directory it lies in (held too), its name there, its handle and identity.
struct HeldDirectory {
  int directory;
  std::string name;
  int handle;
  dev_t device;
  ino_t inode;
};
constexpr std::size_t kMostHeld = 16;
HeldDirectory held[kMostHeld];
std::size_t held_count = 0;

// The directory `part` of the held `directory`, the way QUILLMAR's walk
// reaches it: a held one when its name still gives it (one look at the
// name), else opened as a path-only handle with its status, and held.
int enter_directory(int directory, const char* part) {
  struct stat status;
  for (std::size_t i = 0; i < held_count; ++i) {
    if (held[i].directory != directory || held[i].name != part) continue;
    if (fstatat(directory, part, &status, AT_SYMLINK_NOFOLLOW) != 0) fail(part);
    if (status.st_dev == held[i].device && status.st_ino == held[i].inode) return held[i].handle;
    break;
  }
  int next = openat(directory, part, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (next < 0 || fstat(next, &status) != 0) fail(part);
  if (held_count == kMostHeld) fail("more directories than QUILLMAR holds");
  held[held_count++] = {directory, part, next, status.st_dev, status.st_ino};
  return next;
}

// How the walk opens the file it reaches.
enum class Walk { none, as_quillmar, by_name };

// Opens `name` (slashes between its parts) for reading and writing the way
// QUILLMAR's walk does: from the current directory, held for the run,
// through the held directories, the file as a path-only handle with its
// status, the reopen by its number in /proc/self/fd. By name, the file is
// opened for data straight away instead, and its status asked then: what
// the walk would cost if it could open what a log names before looking at it.
int open_by_walk(char* name, Walk walk) {
  static int current = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  static int descriptors = open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (current < 0 || descriptors < 0) fail("walk start");
  int directory = current;
  char* part = name;
  for (char* slash = std::strchr(part, '/'); slash; slash = std::strchr(part, '/')) {
    *slash = '\0';
    directory = enter_directory(directory, part);
    part = slash + 1;
  }
  struct stat status;
  if (walk == Walk::by_name) {
    int fd = openat(directory, part, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &status) != 0) fail(part);
    return fd;
  }
  int entry = openat(directory, part, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (entry < 0 || fstat(entry, &status) != 0) fail(part);
  char number[16];
  std::snprintf(number, sizeof number, "%d", entry);
  int fd = openat(descriptors, number, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fail(number);
  close(entry);
  return fd;
}

struct Pass {
  Walk walk = Walk::none;
  int journal = -1;
  int first_received = -1;  // kept open for the one flush of its file system
  bool marked = false;
  Output* output = nullptr;

  // Open, status, the first byte read and written back, close.
  void redate(const char* path, std::size_t length) {
    char name[256];
    if (length >= sizeof name) fail("name too long");
    for (std::size_t i = 0; i < length; ++i) name[i] = path[i] == '\\' ? '/' : path[i];
    name[length] = '\0';
    int fd = walk == Walk::none ? open(name, O_RDWR | O_CLOEXEC) : open_by_walk(name, walk);
    if (fd < 0) fail(name);
    struct stat status;
    if (walk == Walk::none && fstat(fd, &status) != 0) fail("fstat");  // the walk asked it
    char first;
    ssize_t got = pread(fd, &first, 1, 0);
    if (got < 0) fail("pread");
    if (got == 1 && pwrite(fd, &first, 1, 0) != 1) fail("pwrite");
    if (got == 0 && futimens(fd, nullptr) != 0) fail("futimens");
    if (first_received < 0) {
      first_received = fd;
    } else if (close(fd) != 0) {
      fail("close");
    }
  }

  // One line without its CR LF.
  void handle(const char* line, std::size_t length) {
    if (length < kTagColumn + kTagLength || std::memcmp(line + kTagColumn, kTag, kTagLength) != 0) {
      output->put(line, length + 2);
      return;
    }
    const char* path = line + kPathColumn;
    std::size_t path_length = length > kPathColumn ? length - kPathColumn : 0;
    if (is_bundle(path, path_length)) {
      output->put(line, length + 2);
      return;
    }
    redate(path, path_length);
    char marked_line[512];
    if (length + 2 > sizeof marked_line) fail("received line too long");
    std::memcpy(marked_line, line, length + 2);
    marked_line[kMarkColumn] = 'k';
    write_all(journal, marked_line, length + 2);
    output->put(marked_line, length + 2);
    marked = true;
  }
};

void flush_directory() {
  int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0 || close(fd) != 0) fail("directory");
}

}  // namespace

int main(int argc, char** argv) {
  Walk walk = Walk::none;
  if (argc == 3 && std::strcmp(argv[1], "--walk") == 0) walk = Walk::as_quillmar;
  if (argc == 3 && std::strcmp(argv[1], "--walk-by-name") == 0) walk = Walk::by_name;
  if (argc != 2 && walk == Walk::none) return 2;
  std::string log_name = argv[argc - 1];
  std::string temporary = temporary_name(log_name);
  int log = open(log_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (log < 0) fail(log_name.c_str());
  Pass pass;
  pass.walk = walk;
  pass.journal = open(kJournal, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (pass.journal < 0) fail(kJournal);
  static Output output;
  output.fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (output.fd < 0) fail(temporary.c_str());
  pass.output = &output;

  // Lines are CR LF; a line cut by the block's end is carried to the next.
  static char block[kBlock + 512];
  std::size_t carried = 0;
  for (;;) {
    ssize_t got = read(log, block + carried, kBlock);
    if (got < 0) fail("read");
    std::size_t end = carried + static_cast<std::size_t>(got);
    std::size_t start = 0;
    for (;;) {
      const void* found = std::memchr(block + start, '\r', end - start);
      if (found == nullptr) break;
      std::size_t cr = static_cast<std::size_t>(static_cast<const char*>(found) - block);
      if (cr + 1 >= end) break;
      pass.handle(block + start, cr - start);
      start = cr + 2;
    }
    carried = end - start;
    if (carried > 512) fail("line too long");
    std::memmove(block, block + start, carried);
    if (got == 0) break;
  }
  if (carried > 0) fail("last line without CR LF");

  output.hand_over();
  // Without a marked line the log stays; the journal's name is made durable.
  if (pass.marked && fsync(output.fd) != 0) fail("fsync temporary log");
  if (fsync(pass.journal) != 0) fail("fsync journal");
  flush_directory();
  if (!pass.marked) {
    if (unlink(temporary.c_str()) != 0) fail("unlink");
    flush_directory();
    return 0;
  }
  if (syncfs(pass.first_received) != 0) fail("syncfs");
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, log_name.c_str(), RENAME_EXCHANGE) != 0)
    fail("renameat2");
  if (unlink(temporary.c_str()) != 0) fail("unlink");
  flush_directory();
  return 0;
}
