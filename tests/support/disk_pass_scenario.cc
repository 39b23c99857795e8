/*
 * Writes a mailer's log, its journal and the received files into a real directory, runs the whole
 * program there and works out from the same log lines what the run should leave. lines() is the
 * one source: old_log joins it into the log on disk, while redated_line and marked turn it into
 * the expected new log and journal additions, so a line added there reaches both sides.
 * lay_out_disk_pass has to come before run_on_disk, which changes into the directory.
 */
#include "tests/support/disk_pass_scenario.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "driver/program.h"
#include "platform/posix/file_system.h"
#include "tests/support/memory_display.h"
#include "tests/support/memory_error_output.h"

namespace quillmar::testing {

namespace {

namespace fs = std::filesystem;

constexpr std::time_t kOldDate = 978307200;  // 1 January 2001
// In "+ 22 Dec 13:00:01 BINK Received-ZMod in/a.zip" BINK starts at column 18 and the path at 37,
// so these columns and the text in received() have to change together.
constexpr std::size_t kTagColumn = 18;       // counted from 0
constexpr std::size_t kPathColumn = 37;
const std::string kReceivedTag = "BINK Received-";
const std::string kLineEnd = "\r\n";
const std::string kAfterMark = "  22 Dec 13:10:01 BINK    appended after the mark\r\n";
const std::string kLeftover = "half a log from a run that was stopped\r\n";

std::string received(const std::string& path) {
  return "+ 22 Dec 13:00:01 BINK Received-ZMod " + path;
}

// Turns BINK in columns 18 to 21 into BINk. The comparison in redated_line heeds letter case, so a
// marked line no longer counts as one to mark.
std::string marked(std::string line) {
  line[21] = 'k';
  return line;
}

std::string filler(int n) {
  char line[80];
  // The text takes 72 characters, which fits the 80 bytes with its ending zero. The six-digit n
  // tells apart lines whose seconds repeat after 60.
  std::snprintf(line, sizeof line, "  22 Dec 13:00:%02d BINK    CPS: 2840 (%06d bytes)  %s", n % 60,
                n, std::string(20, 'x').c_str());
  return line;
}

struct LogLine {
  std::string text;
  std::string end;  // as the mailer wrote it
};

std::vector<LogLine> lines() {
  std::vector<LogLine> lines = {
      {"+ 22 Dec 13:00:00 BINK Begin, BinkleyTerm 2.60", kLineEnd},
      {"= 22 Dec 13:00:00 BINK Connected at 28800", kLineEnd},
      {received("in/a.zip"), kLineEnd},
      {received("in/0a1b2c3d.we5"), kLineEnd},  // a mail bundle: never touched
      {marked(received("in/old.txt")), kLineEnd},
      {received("in/REPORT.TXT"), kLineEnd},  // on disk in lower case
  };
  // With their line ends these take 74 bytes each, so 88,800 bytes lie between the received lines
  // above and those below.
  for (int n = 0; n < 1200; ++n) lines.push_back({filler(n), kLineEnd});
  lines.push_back({received("in/missing.txt"), kLineEnd});
  lines.push_back({received("in/12ab34cd.pkt"), kLineEnd});  // a mail packet that is not there
  lines.push_back({"  22 Dec 13:05:00 BINK " + std::string(70000, 'y'), kLineEnd});
  lines.push_back({received("in/empty.dat"), "\r"});
  lines.push_back({received("in/b.bin"), "\r\n\n\n"});  // extra line feeds vanish
  lines.push_back({received("in/setup.exe"), kLineEnd});
  lines.push_back({"+ 22 Dec 13:10:00 BINK End, Total 4", "\x1a"});  // the mark ends it
  return lines;
}

bool redated_line(const std::string& line) {
  if (line.compare(kTagColumn, kReceivedTag.size(), kReceivedTag) != 0) return false;
  std::string path = line.substr(kPathColumn);
  // The first two letters of a three-letter extension: in/0a1b2c3d.we5 gives "we" and is passed
  // over as mail, in/a.zip gives "zi" and counts. A path under three characters would make the
  // subtraction wrap and substr throw.
  std::string day = path.substr(path.size() - 3, 2);
  for (const char* mail : {"mo", "tu", "we", "th", "fr", "sa", "su", "pk"})
    if (day == mail) return false;
  return true;
}

// Keeps each line's own ending. The last one is the 0x1a mark, so kAfterMark lies directly behind
// it.
std::string old_log() {
  std::string log;
  for (const LogLine& line : lines()) log += line.text + line.end;
  return log + kAfterMark;
}

struct ReceivedFile {
  std::string path;
  std::string bytes;
  mode_t mode = 0644;
};

// The log also names in/missing.txt and in/12ab34cd.pkt, which are left out here so that a run
// finds no such files.
std::vector<ReceivedFile> received_files() {
  std::string zip = "PK\x03\x04";
  for (int copy = 0; copy < 8; ++copy)
    for (int n = 0; n < 256; ++n) zip += static_cast<char>(n);
  return {
      {"in/a.zip", zip},
      {"in/report.txt", "quarterly report\r\n"},
      {"in/empty.dat", ""},
      {"in/b.bin", std::string("\x1a\x00\xff\r\n", 5)},
      {"in/setup.exe", "MZ\x90\x00", 0755},  // a program
      // Files the run must never touch.
      {"in/0a1b2c3d.we5", "a mail bundle"},
      {"in/old.txt", "received long ago"},
      {"in/unrelated.txt", "not in the log"},
      {"notes.txt", "the sysop's notes\r\n"},
  };
}

void fail_with_errno(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void write_file(const std::string& path, const std::string& bytes, mode_t mode) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // Closed before the test, so that a failure to flush the last bytes shows in the stream's state.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
  // chmod sets the exact bits whatever the umask is. The date comes after the bytes, since writing
  // them would set it anew.
  if (chmod(path.c_str(), mode) != 0) fail_with_errno("chmod " + path);
  const timespec old[2] = {{kOldDate, 0}, {kOldDate, 0}};
  if (utimensat(AT_FDCWD, path.c_str(), old, 0) != 0) fail_with_errno("utimensat " + path);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // An empty file sets the failbit of bytes, but str() still gives the empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

void give_to_mailer(const std::string& directory) {
  // The iterator below does not yield the directory itself. lchown changes a symbolic link, not
  // what it points to.
  if (lchown(directory.c_str(), kMailer, kMailer) != 0) fail_with_errno("lchown " + directory);
  for (const auto& entry : fs::recursive_directory_iterator(directory))
    if (lchown(entry.path().c_str(), kMailer, kMailer) != 0) fail_with_errno("lchown");
}

// The file system as the program sees it, and the files opened through it
// that the program has not closed.
class CountingFileSystem : public PosixFileSystem {
 public:
  Result<Handle> open(std::string_view path, Access access, Opening opening) override {
    return counted(PosixFileSystem::open(path, access, opening));
  }
  Result<Handle> open_device(Device device, Access access) override {
    return counted(PosixFileSystem::open_device(device, access));
  }
  Outcome close(Handle handle) override {
    // Taken out first, so the handle counts as closed by the program even when the close reports a
    // failure.
    open_.erase(handle);
    return PosixFileSystem::close(handle);
  }
  int open_handles() const { return static_cast<int>(open_.size()); }

 private:
  Result<Handle> counted(Result<Handle> opened) {
    if (opened.ok()) open_.insert(opened.value);
    return opened;
  }
  std::set<Handle> open_;
};

// The iterator's own descriptor is counted too, but it cancels out in run_on_disk, which takes the
// difference of two counts.
int descriptors_open() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

}  // namespace

const PassLayout kDiskPassLayouts[3] = {
    {"beside", "bink.log", "bink.$$$", false, true},
    {"moved", "mail.d/bink.log", "mail.$$$", true, true},
    {"no_swap", "bink.log", "bink.$$$", false, false},
};

void lay_out_disk_pass(const PassLayout& layout, const std::string& directory, bool mailers) {
  if (mkdir(directory.c_str(), 0755) != 0) fail_with_errno("mkdir " + directory);
  if (mkdir((directory + "/in").c_str(), 0755) != 0) fail_with_errno("mkdir in");
  // mail.d/bink.log has its last slash at 6, so mail.d is made; bink.log has none and needs no
  // directory of its own.
  std::size_t slash = layout.log.rfind('/');
  if (slash != std::string::npos &&
      mkdir((directory + "/" + layout.log.substr(0, slash)).c_str(), 0755) != 0)
    fail_with_errno("mkdir for the log");
  std::string log = directory + "/" + layout.log;
  write_file(log, old_log(), 0640);  // not what a new file gets, so the copy of the mode shows
  // A file system without user attributes is let through, since log_attribute then answers with
  // the scenario's value.
  if (setxattr(log.c_str(), kLogAttribute.c_str(), kLogAttributeValue.data(),
               kLogAttributeValue.size(), 0) != 0 &&
      errno != ENOTSUP)
    fail_with_errno("setxattr " + log);
  write_file(directory + "/" + kJournal, disk_pass_old_journal(), 0644);
  if (layout.leftover) write_file(directory + "/" + layout.temporary_log, kLeftover, 0644);
  for (const ReceivedFile& file : received_files())
    write_file(directory + "/" + file.path, file.bytes, file.mode);
  // Comes last, so that the walk reaches everything written above.
  if (mailers && geteuid() == 0) give_to_mailer(directory);
}

Snapshot snapshot_of_directory(const std::string& directory) {
  Snapshot files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    struct stat status;
    // lstat looks at a symbolic link itself, so a link left in a file's place does not pass for
    // its target.
    if (lstat(entry.path().c_str(), &status) != 0) fail_with_errno("lstat");
    if (S_ISDIR(status.st_mode)) continue;
    MemoryFileSystem::File file;
    file.bytes = S_ISREG(status.st_mode) ? read_file(entry.path()) : "(neither file nor directory)";
    file.permissions = status.st_mode & 07777;
    file.read_only = !(status.st_mode & S_IWUSR);
    file.node = status.st_ino;
    file.stamp = static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1000000000u +
                 static_cast<std::uint64_t>(status.st_mtim.tv_nsec);
    files[fs::relative(entry.path(), directory).string()] = file;
  }
  return files;
}

std::string log_attribute(const std::string& directory, const std::string& log) {
  std::string path = directory + "/" + log;
  char value[64];
  // getxattr adds no ending zero, so the string is built from the size returned, 7 for the
  // scenario's value.
  ssize_t size = getxattr(path.c_str(), kLogAttribute.c_str(), value, sizeof value);
  if (size < 0) return errno == ENOTSUP ? kLogAttributeValue : "";
  return std::string(value, static_cast<std::size_t>(size));
}

PassRun run_on_disk(const std::string& directory, const std::string& log) {
  fs::path before = fs::current_path();
  fs::current_path(directory);
  // Counted before files exists and again after its scope has ended, so the difference leaves out
  // the file system's own descriptors.
  int descriptors = descriptors_open();
  PassRun run;
  {
    CountingFileSystem files;
    MemoryDisplay display{80, 25, {25, 1}, false};  // no terminal: a report goes to standard error
    MemoryErrorOutput plain;
    run.status = run_program(log, files, display, plain, kScenarioBuffers);
    run.report = plain.text();
    // Read while files still lives: its end closes the handles left open, and the later descriptor
    // count no longer shows them.
    run.open_handles = files.open_handles();
  }
  // Nothing else of the run may stay open either.
  run.open_handles += descriptors_open() - descriptors;
  fs::current_path(before);
  return run;
}

// Each line ends in CR LF here, even in/empty.dat, which had a lone carriage return, and in/b.bin,
// which had extra line feeds. The line for in/missing.txt is marked although there is no such
// file.
std::string disk_pass_new_log() {
  std::string log;
  for (const LogLine& line : lines())
    log += (redated_line(line.text) ? marked(line.text) : line.text) + kLineEnd;
  return log + kAfterMark;  // the mark itself is gone
}

std::string disk_pass_old_journal() {
  return marked(received("in/earlier.txt")) + kLineEnd + marked(received("in/earlier2.txt")) +
         kLineEnd;
}

// Six lines qualify, in log order: a.zip, REPORT.TXT, missing.txt, empty.dat, b.bin and setup.exe.
std::string disk_pass_journal_additions() {
  std::string additions;
  for (const LogLine& line : lines())
    if (redated_line(line.text)) additions += marked(line.text) + kLineEnd;
  return additions;
}

std::vector<std::string> disk_pass_received_paths() {
  // REPORT.TXT, as the log names report.txt, is the name a run gives the
  // file when it finds none under either name.
  return {"in/a.zip",     "in/report.txt", "in/REPORT.TXT", "in/missing.txt",
          "in/empty.dat", "in/b.bin",      "in/setup.exe"};
}

ScratchInMemory::ScratchInMemory() {
  // With an error code is_directory answers false instead of throwing, and the choice falls to the
  // usual temporary directory.
  std::error_code error;
  fs::path root = fs::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0
                      ? fs::path("/dev/shm")
                      : fs::temp_directory_path();
  std::string pattern = (root / "quillmar-posix-faults-XXXXXX").string();
  // mkdtemp replaces the six X in pattern itself, so pattern then holds the path of the directory
  // made.
  if (!mkdtemp(pattern.data())) fail_with_errno("mkdtemp " + pattern);
  path_ = pattern;
}

ScratchInMemory::~ScratchInMemory() {
  std::error_code error;
  // A failed removal is ignored, since a destructor must not throw.
  fs::remove_all(path_, error);
}

}  // namespace quillmar::testing
