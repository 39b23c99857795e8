// The order of flushes that makes a power loss safe, read from the requests
// the real binary makes (strace): everything the new log relies on reaches
// stable storage before the rename, and the directories that the rename
// changed are flushed after it. docs/durability.md says why.
#include <sys/stat.h>
#include <sys/statfs.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/support/scratch_log.h"
#include "tests/support/traced_requests.h"
#include "tests/support/tracing.h"

namespace quillmar::testing {
namespace {

// The requests that succeeded, in order, each with the file it acts on.
std::vector<TracedRequest> parse(const std::string& trace, const std::string& cwd) {
  std::vector<TracedRequest> requests;
  for (TracedRequest& request : traced_requests(trace, cwd))
    if (!request.failed()) requests.push_back(std::move(request));
  return requests;
}

// The device of a path, or of its directory when it is gone (a temporary
// log after the rename).
dev_t device_of(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) == 0) return status.st_dev;
  std::string directory = std::filesystem::path(path).parent_path();
  EXPECT_EQ(stat(directory.c_str(), &status), 0) << path;
  return status.st_dev;
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ignored;
  return a == b || std::filesystem::equivalent(a, b, ignored);
}

class Trace {
 public:
  explicit Trace(std::vector<TracedRequest> requests) : requests_(std::move(requests)) {}

  std::ptrdiff_t rename() const {
    std::ptrdiff_t found = -1;
    for (std::size_t i = 0; i < requests_.size(); ++i)
      if (requests_[i].name.starts_with("rename")) {
        EXPECT_EQ(found, -1) << "more than one rename";
        found = static_cast<std::ptrdiff_t>(i);
      }
    return found;
  }

  // The last request that changed the file: a write (at its position or at
  // an offset), the cut that stamps an empty file, or a change of its mode,
  // owner or extended attributes, which must reach stable storage too.
  std::ptrdiff_t last_change(const std::string& file) const {
    std::ptrdiff_t found = -1;
    for (std::size_t i = 0; i < requests_.size(); ++i) {
      const TracedRequest& r = requests_[i];
      bool changes = r.name == "write" || r.name == "pwrite64" || r.name == "ftruncate" ||
                     r.name == "fchmod" || r.name == "fchown" || r.name == "fsetxattr" ||
                     r.name == "fremovexattr";
      if (r.file == file && changes) found = static_cast<std::ptrdiff_t>(i);
    }
    return found;
  }

  // Whether a request strictly between from and to takes the file (or the
  // directory) to stable storage: a flush of the file itself, of its file
  // system, or of every file system.
  bool flushed_between(const std::string& file, std::ptrdiff_t from, std::ptrdiff_t to) const {
    for (std::ptrdiff_t i = from + 1; i < to; ++i) {
      const TracedRequest& r = requests_[static_cast<std::size_t>(i)];
      if (r.name == "sync") return true;
      if (r.name == "syncfs" && device_of(r.file) == device_of(file)) return true;
      if ((r.name == "fsync" || r.name == "fdatasync") && same_file(r.file, file)) return true;
    }
    return false;
  }

  std::ptrdiff_t creation(const std::string& file) const {
    for (std::size_t i = 0; i < requests_.size(); ++i)
      if (requests_[i].name == "openat" && requests_[i].file == file &&
          requests_[i].has_flag("O_CREAT"))
        return static_cast<std::ptrdiff_t>(i);
    return -1;
  }

  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(requests_.size()); }

 private:
  std::vector<TracedRequest> requests_;
};

class FlushOrder : public ScratchLogTest {
 public:
  void SetUp() override {
    if (!have_strace()) GTEST_SKIP() << "needs strace";
  }

  // Runs the binary under strace in cwd; the trace, read back. Every request
  // is traced: each one that makes a descriptor says what it stands for.
  Trace traced_run(const std::string& cwd, const std::string& argument,
                   const std::string& injection = "") {
    TracedRun run(cwd);
    run.arguments = {argument};
    run.trace = at("trace");
    run.follow_forks = true;
    run.errors = at("errors");
    if (!injection.empty()) run.injections = {injection};
    EXPECT_EQ(run_traced(run), 0) << read_file(at("errors"));
    return Trace(parse(read_file(run.trace), cwd));
  }

  // Each file must reach stable storage after its last change and before
  // the rename.
  void expect_flushed_before_rename(const Trace& trace, const std::vector<std::string>& files) {
    std::ptrdiff_t rename = trace.rename();
    ASSERT_GE(rename, 0);
    for (const std::string& file : files) {
      std::ptrdiff_t changed = trace.last_change(file);
      EXPECT_GE(changed, 0) << file << " was never written";
      EXPECT_LT(changed, rename) << file << " was written after the rename";
      EXPECT_TRUE(trace.flushed_between(file, changed, rename))
          << file << " is not flushed between its last change and the rename";
    }
  }

  void expect_flushed_after_rename(const Trace& trace, const std::vector<std::string>& dirs) {
    for (const std::string& dir : dirs)
      EXPECT_TRUE(trace.flushed_between(dir, trace.rename(), trace.size()))
          << "the directory " << dir << " is not flushed after the rename";
  }
};

struct Layout {
  const char* name;
  const char* log;
  const char* temporary_log;
  const char* injection;  // for strace, or empty
};

void PrintTo(const Layout& layout, std::ostream* out) {
  *out << layout.name;
}

class FlushOrderInLayout : public FlushOrder, public ::testing::WithParamInterface<Layout> {};

TEST_P(FlushOrderInLayout, EverythingTheNewLogNeedsIsFlushedBeforeTheRenameAndItsDirectoriesAfter) {
  const Layout& layout = GetParam();
  put(layout.log, received_line("in/a.txt") + "\r\n" + received_line("in/new.txt") + "\r\n");
  put("in/a.txt", "a");
  put("quillmar.log", "");
  Trace trace = traced_run(dir.path(), layout.log, layout.injection);
  EXPECT_EQ(get(layout.log), marked_line(received_line("in/a.txt")) + "\r\n" +
                                 marked_line(received_line("in/new.txt")) + "\r\n");
  expect_flushed_before_rename(
      trace, {at(layout.temporary_log), at("quillmar.log"), at("in/a.txt"), at("in/new.txt")});
  std::string log_directory = std::filesystem::path(at(layout.log)).parent_path();
  std::string temporary_directory = std::filesystem::path(at(layout.temporary_log)).parent_path();
  expect_flushed_after_rename(trace, {log_directory, temporary_directory});
}

INSTANTIATE_TEST_SUITE_P(Layouts, FlushOrderInLayout,
                         ::testing::Values(Layout{"beside", "bink.log", "bink.$$$", ""},
                                           // The first dot is in the directory's name: the
                                           // temporary log lies in the current one.
                                           Layout{"moved", "mail.d/bink.log", "mail.$$$", ""},
                                           // A file system that cannot swap two
                                           // files: a plain rename replaces the log.
                                           Layout{"no_swap", "bink.log", "bink.$$$",
                                                  "renameat2:error=EINVAL:when=1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A directory of its own on /dev/shm, removed at the end, when that is a
// file system other than the scratch directory's; an empty path otherwise.
class OtherFileSystemDirectory {
 public:
  explicit OtherFileSystemDirectory(const std::string& here) {
    struct statfs mine;
    struct statfs shm;
    if (statfs(here.c_str(), &mine) != 0 || statfs("/dev/shm", &shm) != 0 ||
        std::memcmp(&mine.f_fsid, &shm.f_fsid, sizeof mine.f_fsid) == 0)
      return;
    path_ = "/dev/shm/" + std::filesystem::path(here).filename().string();
    make_directory(path_);
  }
  ~OtherFileSystemDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST_F(FlushOrder, ReDatedFilesOnEveryFileSystemAreFlushedBeforeTheRename) {
  OtherFileSystemDirectory other(dir.path());
  if (other.path().empty()) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
  const std::string& elsewhere = other.path();
  write_file(elsewhere + "/b.txt", "b");
  put("in/a.txt", "a");
  put("bink.log",
      received_line("in/a.txt") + "\r\n" + received_line(elsewhere + "/b.txt") + "\r\n");
  Trace trace = traced_run(dir.path(), "bink.log");
  expect_flushed_before_rename(trace, {at("in/a.txt"), elsewhere + "/b.txt"});
}

// With no re-dated file beside them, nothing else flushes their file system
// on the way: the temporary log and the journal need flushes of their own.
TEST_F(FlushOrder, TheTemporaryLogAndTheJournalAreFlushedWhenNoReDatedFileLiesBesideThem) {
  OtherFileSystemDirectory other(dir.path());
  if (other.path().empty()) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
  const std::string& elsewhere = other.path();
  write_file(elsewhere + "/b.txt", "b");
  put("quillmar.log", "");
  put("bink.log", received_line(elsewhere + "/b.txt") + "\r\n");
  Trace trace = traced_run(dir.path(), "bink.log");
  expect_flushed_before_rename(trace, {at("bink.$$$"), at("quillmar.log"), elsewhere + "/b.txt"});
}

// The occurrence of the first copy of a descriptor among the fcntl requests
// of a trace, as strace counts them for an injection; 0 when none.
int copy_occurrence(const std::string& trace) {
  int occurrence = 0;
  for (const TracedRequest& request : traced_requests(trace, "/")) {
    if (request.name != "fcntl") continue;
    ++occurrence;
    if (request.arguments.size() >= 2 && request.arguments[1].starts_with("F_DUPFD"))
      return occurrence;
  }
  return 0;
}

// The re-dated file's file system is flushed through a copy of its
// descriptor; where no copy can be made, it is flushed all the same.
TEST_F(FlushOrder, AReDatedFileWhoseDescriptorCannotBeCopiedIsFlushedBeforeTheRename) {
  std::string log = received_line("in/a.txt") + "\r\n";
  put("in/a.txt", "a");
  put("quillmar.log", "");
  put("bink.log", log);
  traced_run(dir.path(), "bink.log");
  int copy = copy_occurrence(read_file(at("trace")));
  ASSERT_GT(copy, 0) << "the clean run keeps no copy";
  put("bink.log", log);
  std::string injection = "fcntl:error=EMFILE:when=" + std::to_string(copy);
  Trace trace = traced_run(dir.path(), "bink.log", injection);
  EXPECT_EQ(get("bink.log"), marked_line(received_line("in/a.txt")) + "\r\n");
  expect_flushed_before_rename(trace, {at("in/a.txt")});
}

// A journal that this run creates must not vanish in a power loss that the
// new log, holding the marked lines, survives: its directory entry reaches
// stable storage before the rename too, also when no re-dated file lies on
// its file system.
TEST_F(FlushOrder, AJournalCreatedOnAFileSystemWithoutReDatedFilesIsFlushedBeforeTheRename) {
  OtherFileSystemDirectory other(dir.path());
  if (other.path().empty()) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
  const std::string& elsewhere = other.path();
  put("in/a.txt", "a");
  put("bink.log", received_line(at("in/a.txt")) + "\r\n");
  Trace trace = traced_run(elsewhere, at("bink.log"));
  std::string journal = elsewhere + "/quillmar.log";
  EXPECT_EQ(read_file(journal), marked_line(received_line(at("in/a.txt"))) + "\r\n");
  std::ptrdiff_t created = trace.creation(journal);
  ASSERT_GE(created, 0);
  EXPECT_TRUE(trace.flushed_between(elsewhere, created, trace.rename()))
      << "the directory that holds the new journal is not flushed before the rename";
}

}  // namespace
}  // namespace quillmar::testing
