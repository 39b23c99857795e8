// Received lines and re-dating, with the real binary on the real file system.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "tests/support/scratch_log.h"
#include "tests/support/traced_requests.h"
#include "tests/support/tracing.h"

namespace quillmar::testing {
namespace {

class RedateOnDisk : public ScratchLogTest {
 public:
  // Runs the binary on bink.log under strace; the trace, or "" when the run
  // failed.
  std::string traced_run() {
    std::string trace = at("trace");
    TracedRun run(dir.path());
    run.trace = trace;
    if (run_traced(run) != 0) return "";
    return read_file(trace);
  }
};

TEST_F(RedateOnDisk, ReDatesAndMarksEveryReceivedFileButMailBundles) {
  struct Row {
    std::string path;  // as the log names it
    std::string file;  // the file it reaches
    bool redated;
  } rows[] = {
      {"r1\\REPORT.TXT", "r1/REPORT.TXT", true},
      {"r2\\0A1B2C3D.we5", "r2/0A1B2C3D.we5", false},
      {"r3\\12AB34CD.pkt", "r3/12AB34CD.pkt", false},
      {"r4\\0A1B2C3D.WE5", "r4/0A1B2C3D.WE5", true},
      {"r5\\clip.mov", "r5/clip.mov", false},
      {"r6\\0A1B2C3D.we5 ", "r6/0A1B2C3D.we5", true},  // the blank belongs to the path
  };
  std::vector<std::string> log = {"+ 22 Dec 13:00:00 BINK Session with 1:234/5"};
  std::vector<std::string> rewritten = log;
  std::vector<std::string> journal;
  for (const Row& row : rows) {
    put(row.file, "content of " + row.file);
    std::string line = received_line(row.path);
    log.push_back(line);
    rewritten.push_back(row.redated ? marked_line(line) : line);
    if (row.redated) journal.push_back(marked_line(line));
  }
  put("bink.log", lines(log));
  ProgramRun result = run();
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(get("bink.log"), lines(rewritten));
  EXPECT_EQ(get("quillmar.log"), lines(journal));
  for (const Row& row : rows) {
    EXPECT_EQ(redated(row.file), row.redated) << row.path;
    EXPECT_EQ(get(row.file), "content of " + row.file) << row.path;
    EXPECT_EQ(directory_entries(at(row.file.substr(0, 2))).size(), 1u) << "nothing created";
  }
}

TEST_F(RedateOnDisk, WritesTheFirstByteBackOverItself) {
  std::mt19937 random(7);
  std::string large(3 * 1024 * 1024 + 17, '\0');
  for (char& c : large) c = static_cast<char>(random());
  struct Case {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"zero", std::string("\0rest", 5)},
      {"cr", "\rrest"},
      {"mark", "\x1arest"},
      {"ff", "\xffrest"},
      {"one", "x"},
      {"empty", ""},
      {"large", large},
  };
  std::vector<std::string> log;
  for (const Case& c : cases) {
    put("in/" + c.name, c.bytes);
    log.push_back(received_line("in/" + c.name));
  }
  put("bink.log", lines(log));
  ASSERT_EQ(run().status, 0);
  for (const Case& c : cases) {
    EXPECT_EQ(get("in/" + c.name), c.bytes) << c.name;
    EXPECT_TRUE(redated("in/" + c.name)) << c.name;  // an empty file too: it is stamped
  }
  EXPECT_EQ(get("quillmar.log").size(), get("bink.log").size());  // every line marked
}

TEST_F(RedateOnDisk, CreatesAMissingFileEmptyAndMarksItsLine) {
  make_directory(at("in"));
  put("bink.log", lines({received_line("in/new.txt")}));
  ASSERT_EQ(run().status, 0);
  EXPECT_EQ(get("in/new.txt"), "");
  EXPECT_EQ(get("quillmar.log"), lines({marked_line(received_line("in/new.txt"))}));
}

TEST_F(RedateOnDisk, FindsTheFileAsTheLogNamesItInAnyCaseAndWithBackSlashes) {
  put("in/sub/report.txt", "r");
  put("in/sub/Other.Txt", "o");
  put("bink.log",
      lines({received_line("IN\\SUB\\REPORT.TXT"), received_line("in/SUB\\other.TXT")}));
  ASSERT_EQ(run().status, 0);
  EXPECT_TRUE(redated("in/sub/report.txt"));
  EXPECT_TRUE(redated("in/sub/Other.Txt"));
  EXPECT_EQ(directory_entries(at("in")), std::vector<std::string>{"sub"});
  EXPECT_EQ(directory_entries(at("in/sub")), (std::vector<std::string>{"Other.Txt", "report.txt"}));
}

// The names that Windows keeps for its devices name ordinary files here.
TEST_F(RedateOnDisk, ReDatesFilesNamedAsWindowsDevicesAreNamed) {
  std::vector<std::string> files = {"inbound/con.zip", "NUL.TXT", "COM1", "PRN", "in/CONOUT$"};
  std::vector<std::string> log;
  std::vector<std::string> marked;
  for (const std::string& file : files) {
    put(file, "content of " + file);
    std::string path = file;
    std::replace(path.begin(), path.end(), '/', '\\');
    log.push_back(received_line(path));
    marked.push_back(marked_line(log.back()));
  }
  put("bink.log", lines(log));
  ProgramRun result = run();
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(get("bink.log"), lines(marked));
  EXPECT_EQ(get("quillmar.log"), lines(marked));
  for (const std::string& file : files) {
    EXPECT_TRUE(redated(file)) << file;
    EXPECT_EQ(get(file), "content of " + file) << file;
  }
}

TEST_F(RedateOnDisk, ReDatesAFileWithALongPath) {
  std::string directory = "in";
  while (directory.size() < 280) directory += "/" + std::string(40, 'd');
  std::string path = directory + "/file.txt";
  put(path, "deep");
  put("bink.log", lines({received_line(path)}));
  ASSERT_EQ(run().status, 0);
  EXPECT_TRUE(redated(path));
  EXPECT_EQ(get("bink.log"), lines({marked_line(received_line(path))}));
}

TEST_F(RedateOnDisk, ReDatesAFileNamedTwiceTwice) {
  put("in/a.txt", "a");
  std::string line = received_line("in/a.txt");
  put("bink.log", lines({line, line}));
  ASSERT_EQ(run().status, 0);
  EXPECT_EQ(get("quillmar.log"), lines({marked_line(line), marked_line(line)}));
  EXPECT_EQ(get("in/a.txt"), "a");
}

// A process of the test's own, whose /proc files are harmless to look at.
class Sleeper {
 public:
  Sleeper() : pid_(fork()) {
    if (pid_ == 0) {
      execlp("sleep", "sleep", "60", nullptr);
      _exit(127);
    }
    // Its name is "sleep" once it has started the program.
    for (int i = 0; i < 500 && comm() != "sleep\n"; ++i) usleep(2000);
  }
  ~Sleeper() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::string comm_path() const { return "/proc/" + std::to_string(pid_) + "/comm"; }
  std::string comm() const { return read_file(comm_path()); }

 private:
  pid_t pid_;
};

// A file with these permission bits, made by the test.
void put_with_mode(RedateOnDisk& t, const std::string& name, mode_t mode) {
  t.put(name, "program");
  ASSERT_EQ(chmod(t.at(name).c_str(), mode), 0);
  struct stat status;
  ASSERT_EQ(stat(t.at(name).c_str(), &status), 0);
  ASSERT_EQ(status.st_mode & 07777, mode) << "the file system did not keep the mode";
}

mode_t mode_of(const std::string& path) {
  struct stat status;
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST_F(RedateOnDisk, StopsBeforeMarkingALineWhoseFileCannotBeReDated) {
  Sleeper sleeper;
  ASSERT_EQ(sleeper.comm(), "sleep\n");
  const std::string comm = sleeper.comm_path();
  struct Case {
    const char* what;
    std::string path;
    std::function<void(RedateOnDisk&)> make;
    std::string report;
    std::string kept = "";  // a file that keeps its bytes, its mode and its date
  } cases[] = {
      {"a read-only file", "in/ro.txt",
       [](RedateOnDisk& t) {
         t.put("in/ro.txt", "ro");
         chmod(t.at("in/ro.txt").c_str(), 0444);
       },
       report(75, 12), "in/ro.txt"},
      // Writing the byte back would clear the privilege.
      {"a set-user-ID program", "in/suid",
       [](RedateOnDisk& t) { put_with_mode(t, "in/suid", 04755); }, report(75, 12), "in/suid"},
      {"a set-group-ID program", "in/sgid",
       [](RedateOnDisk& t) { put_with_mode(t, "in/sgid", 02755); }, report(75, 12), "in/sgid"},
      // A kernel value that reads as an ordinary file; its name would become "s".
      {"a file of the kernel's process file system", comm, [](RedateOnDisk&) {}, report(75, 12),
       comm},
      {"the same through a link in the inbound directory", "in/comm",
       [comm](RedateOnDisk& t) { ASSERT_EQ(symlink(comm.c_str(), t.at("in/comm").c_str()), 0); },
       report(75, 12), comm},
      // A separator at the end names a directory.
      {"a file named with a separator at the end", "in/a.txt/",
       [](RedateOnDisk& t) { t.put("in/a.txt", "a"); }, report(76, 12), "in/a.txt"},
      {"the same with back-slashes", "in\\a.txt\\", [](RedateOnDisk& t) { t.put("in/a.txt", "a"); },
       report(76, 12), "in/a.txt"},
      {"the same in another letter case", "IN/A.TXT/",
       [](RedateOnDisk& t) { t.put("in/a.txt", "a"); }, report(76, 12), "in/a.txt"},
      {"a directory named with a separator at the end", "in/dir/",
       [](RedateOnDisk& t) { make_directory(t.at("in/dir")); }, report(75, 12)},
      {"a directory", "in/dir", [](RedateOnDisk& t) { make_directory(t.at("in/dir")); },
       report(75, 12)},
      {"a FIFO", "in/fifo", [](RedateOnDisk& t) { mkfifo(t.at("in/fifo").c_str(), 0644); },
       report(75, 12)},
      {"a device node", "/dev/null", [](RedateOnDisk&) {}, report(75, 12)},
      {"a missing directory", "gone/a.txt", [](RedateOnDisk&) {}, report(76, 12)},
      {"an empty path", "", [](RedateOnDisk&) {}, report(64, 12)},
      {"a serial port", "COM1:", [](RedateOnDisk&) {}, report(5, 13)},
      {"the keyboard", "kybd:x", [](RedateOnDisk&) {}, report(5, 13)},
      {"a drive letter", "C:\\INBOUND\\X", [](RedateOnDisk&) {}, report(53, 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.path());
    make_directory(at("in"));
    put("in/first.txt", "first");
    c.make(*this);
    std::vector<std::string> log = {received_line("in/first.txt"),
                                    "+ 22 Dec 13:00:01 BINK Received-ZMod " + c.path,
                                    received_line("in/first.txt")};
    if (c.path.empty()) log[1] = "+ 22 Dec 13:00:01 BINK Received-ZMo";
    put("bink.log", lines(log));
    std::vector<std::string> before = directory_entries(at("in"));
    std::string kept = c.kept.starts_with('/') ? c.kept : at(c.kept);
    std::string kept_bytes = c.kept.empty() ? "" : read_file(kept);
    mode_t kept_mode = c.kept.empty() ? 0 : mode_of(kept);
    ProgramRun result = run();
    EXPECT_EQ(without_reason(result.errors), c.report);
    EXPECT_EQ(result.status, std::stoi(c.report.substr(6)));
    EXPECT_EQ(get("bink.log"), lines(log));
    EXPECT_EQ(get("quillmar.log"), lines({marked_line(log[0])}));  // the earlier line only
    EXPECT_EQ(contents("bink.$$$"), lines({marked_line(log[0])}));
    EXPECT_EQ(directory_entries(at("in")), before);
    EXPECT_FALSE(exists("gone"));
    if (!c.kept.empty()) {
      EXPECT_EQ(read_file(kept), kept_bytes);
      EXPECT_EQ(mode_of(kept), kept_mode);
      if (!c.kept.starts_with('/')) {  // the kernel's files carry no date of their own
        EXPECT_FALSE(redated(c.kept));
      }
    }
  }
}

// Who may write the directory is asked only of a file with a second name:
// where others may write the directory, the other name may be theirs, for a
// file of their choice, and the file is refused; where only the run may, it
// is re-dated like any other.
TEST_F(RedateOnDisk, AFileWithASecondNameIsReDatedOnlyWhereNoOneElseMayWriteItsDirectory) {
  struct Case {
    const char* what;
    mode_t directory_mode;
    std::string report;  // empty: re-dated
  } cases[] = {
      {"only the run may write the directory", 0755, ""},
      {"anyone may write the directory", 0777, report(75, 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.path());
    make_directory(at("in"));
    put("in/a.txt", "a");
    ASSERT_EQ(link(at("in/a.txt").c_str(), at("in/b.txt").c_str()), 0);
    ASSERT_EQ(chmod(at("in").c_str(), c.directory_mode), 0);
    put("bink.log", lines({received_line("in/a.txt")}));
    ProgramRun result = run();
    EXPECT_EQ(without_reason(result.errors), c.report);
    EXPECT_EQ(redated("in/a.txt"), c.report.empty());
    EXPECT_EQ(get("in/b.txt"), "a");
  }
}

// Only a privilege that a write would clear stops the run: set-group-ID
// without group-execute marks mandatory locking, and a program without
// file capabilities has nothing to lose.
TEST_F(RedateOnDisk, ReDatesAProgramThatCarriesNoPrivilege) {
  put_with_mode(*this, "in/sgid-no-exec", 02644);
  put_with_mode(*this, "in/program", 0755);
  put("bink.log", lines({received_line("in/sgid-no-exec"), received_line("in/program")}));
  ProgramRun result = run();
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_TRUE(redated("in/sgid-no-exec"));
  EXPECT_TRUE(redated("in/program"));
  EXPECT_EQ(mode_of(at("in/sgid-no-exec")), 02644u);
  EXPECT_EQ(mode_of(at("in/program")), 0755u);
}

// Needs setcap (libcap2-bin) and the right to set file capabilities.
TEST_F(RedateOnDisk, RefusesAProgramWithFileCapabilities) {
  put_with_mode(*this, "in/ping", 0755);
  std::string command = "setcap cap_net_raw+ep '" + at("in/ping") + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0)
    GTEST_SKIP() << "setcap is missing, or this user may not set file capabilities";
  ssize_t capability = getxattr(at("in/ping").c_str(), "security.capability", nullptr, 0);
  ASSERT_GT(capability, 0);
  set_old_date(at("in/ping"));
  std::string log = lines({received_line("in/ping")});
  put("bink.log", log);
  ProgramRun result = run();
  EXPECT_EQ(without_reason(result.errors), report(75, 12));
  EXPECT_EQ(get("bink.log"), log);
  EXPECT_FALSE(redated("in/ping"));
  EXPECT_EQ(getxattr(at("in/ping").c_str(), "security.capability", nullptr, 0), capability);
}

TEST_F(RedateOnDisk, AppendsToTheJournalAfterWhatItHolds) {
  put("in/a.txt", "a");
  std::string line = received_line("in/a.txt");
  struct Case {
    std::string journal;
  } cases[] = {{"earlier line\r\n"}, {"earlier line\r\n\x1a"}};
  for (const Case& c : cases) {
    put("quillmar.log", c.journal);
    put("bink.log", lines({line}));
    ASSERT_EQ(run().status, 0);
    EXPECT_EQ(get("quillmar.log"), c.journal + lines({marked_line(line)}));
  }
}

TEST_F(RedateOnDisk, ASecondRunReDatesNothingAndJournalsNothing) {
  put("in/a.txt", "a");
  put("in/b.su0", "b");
  put("bink.log", lines({received_line("in/a.txt"), received_line("in/b.su0")}));
  ASSERT_EQ(run().status, 0);
  std::string log = get("bink.log");
  std::string journal = get("quillmar.log");
  set_old_date(at("in/a.txt"));
  ASSERT_EQ(run().status, 0);
  EXPECT_EQ(get("bink.log"), log);
  EXPECT_EQ(get("quillmar.log"), journal);
  EXPECT_FALSE(redated("in/a.txt"));
  EXPECT_FALSE(redated("in/b.su0"));
}

// The names of the requests from `begin` up to the next line the journal
// gets, memory requests left out.
std::vector<std::string> up_to_journal_line(const std::vector<TracedRequest>& requests,
                                            std::size_t begin, const std::string& journal) {
  static const std::set<std::string> memory = {"brk", "mmap", "munmap", "mremap", "mprotect"};
  std::vector<std::string> names;
  for (std::size_t i = begin; i < requests.size(); ++i) {
    const TracedRequest& request = requests[i];
    if (request.name == "write" && request.file == journal) return names;
    if (!memory.contains(request.name)) names.push_back(request.name);
  }
  return {};
}

// Where the walk to the file starts: the first request on a part of its
// path (the current directory is held from the run's start).
std::size_t walk_start(const std::vector<TracedRequest>& requests, const std::string& cwd,
                       const std::string& file) {
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const TracedRequest& request = requests[i];
    bool on_the_path = request.file.starts_with(cwd + "/") &&
                       (file == request.file || file.starts_with(request.file + "/"));
    if (on_the_path) return i;
  }
  return requests.size();
}

// The place after the journal's first line.
std::size_t after_journal_line(const std::vector<TracedRequest>& requests,
                               const std::string& journal) {
  for (std::size_t i = 0; i < requests.size(); ++i)
    if (requests[i].name == "write" && requests[i].file == journal) return i + 1;
  return requests.size();
}

// A file found as the log names it, one directory down, is followed there
// through path-only handles and opened for data through its own. The
// current directory is held for the run, and so is the directory, from the
// first file that reaches it: the directory's name is looked at once more
// (that it still gives the directory held), then the file's path-only open
// and its status check, the reopen for data by its number in /proc, the
// close of the path-only handle, the read of the first byte and its write,
// both at offset 0, the close. The first file opens the directory (its open
// and status check, kept then) where the others look at its name, and adds
// the question of its file system's type and the copy of its descriptor that
// the flush of the file system goes through.
TEST_F(RedateOnDisk, ReDatingAFileOneDirectoryDownMakesEightRequestsOfTheFileSystem) {
  if (!have_strace()) GTEST_SKIP() << "needs strace";
  put("in/first.txt", "f");
  put("in/report.txt", "r");
  put("bink.log", lines({received_line("in/first.txt"), received_line("in/report.txt")}));
  std::string text = traced_run();
  ASSERT_FALSE(text.empty());
  std::vector<TracedRequest> requests = traced_requests(text, dir.path());
  // The walk, the reopen, the byte, the close.
  const std::vector<std::string> report = {"newfstatat", "openat",  "newfstatat", "openat",
                                           "close",      "pread64", "pwrite64",   "close"};
  // The directory opened, the file system's type and the copy kept for its flush.
  const std::vector<std::string> first = {"openat",   "newfstatat", "openat", "newfstatat",
                                          "fstatfs",  "openat",     "close",  "pread64",
                                          "pwrite64", "fcntl",      "close"};
  std::string journal = at("quillmar.log");
  std::size_t first_start = walk_start(requests, dir.path(), at("in/first.txt"));
  EXPECT_EQ(up_to_journal_line(requests, first_start, journal), first) << text;
  std::size_t report_start = after_journal_line(requests, journal);
  std::vector<std::string> second = up_to_journal_line(requests, report_start, journal);
  EXPECT_EQ(second, report);
  int byte_requests = 0;
  for (const TracedRequest& request : requests) {
    if (request.file != at("in/report.txt")) continue;
    if (request.name != "pread64" && request.name != "pwrite64") continue;
    ++byte_requests;
    ASSERT_EQ(request.arguments.size(), 4u) << request.name;
    EXPECT_EQ(request.arguments[2], "1") << "one byte: " << request.name;
    EXPECT_EQ(request.arguments[3], "0") << "at offset 0: " << request.name;
  }
  EXPECT_EQ(byte_requests, 2);
  EXPECT_EQ(second.size(), 8u);
}

// An empty file has no byte to write back: after the read, which gives none,
// its length is asked once more and it is cut to that length, which stamps
// it, in place of the write: nine requests one directory down.
TEST_F(RedateOnDisk, StampingAnEmptyFileOneDirectoryDownMakesNineRequestsOfTheFileSystem) {
  if (!have_strace()) GTEST_SKIP() << "needs strace";
  put("in/first.txt", "f");
  put("in/empty.txt", "");
  put("bink.log", lines({received_line("in/first.txt"), received_line("in/empty.txt")}));
  std::string text = traced_run();
  ASSERT_FALSE(text.empty());
  std::vector<TracedRequest> requests = traced_requests(text, dir.path());
  std::string journal = at("quillmar.log");
  std::vector<std::string> empty =
      up_to_journal_line(requests, after_journal_line(requests, journal), journal);
  EXPECT_EQ(empty,
            (std::vector<std::string>{"newfstatat", "openat", "newfstatat", "openat", "close",
                                      "pread64", "newfstatat", "ftruncate", "close"}))
      << text;
  int cuts = 0;
  for (const TracedRequest& request : requests) {
    if (request.file != at("in/empty.txt")) continue;
    EXPECT_NE(request.name, "pwrite64") << "no byte to write back";
    if (request.name != "ftruncate") continue;
    ++cuts;
    ASSERT_EQ(request.arguments.size(), 2u);
    EXPECT_EQ(request.arguments[1], "0") << "cut to its length, 0";
  }
  EXPECT_EQ(cuts, 1);
  EXPECT_TRUE(redated("in/empty.txt"));
  EXPECT_EQ(get("in/empty.txt"), "");
}

// The file-system requests that re-dating the second received file makes,
// the run's questions of its own identity left out.
int file_system_requests_of_second(const std::vector<TracedRequest>& requests,
                                   const std::string& journal) {
  int count = 0;
  for (const std::string& name :
       up_to_journal_line(requests, after_journal_line(requests, journal), journal))
    if (name != "geteuid") ++count;
  return count;
}

// What the README counts per re-dated file, by where the file lies and what
// it is. The first received file, in the same directory, has taken the
// requests made once per file system.
TEST_F(RedateOnDisk, ReDatingAFileMakesTheRequestsItsPlaceAndKindCost) {
  if (!have_strace()) GTEST_SKIP() << "needs strace";
  struct Row {
    const char* name;
    std::string first;    // as the log names it, and so on disk in lower case
    std::string subject;  // likewise
    std::string bytes;
    bool program;
    int requests;
  } rows[] = {
      {"in the current directory", "first.txt", "report.txt", "r", false, 7},
      {"one directory down", "in/first.txt", "in/report.txt", "r", false, 8},
      {"two directories down", "in/sub/first.txt", "in/sub/report.txt", "r", false, 9},
      // The first name lists both directories; the index answers after.
      {"named in capitals", "IN\\FIRST.TXT", "IN\\REPORT.TXT", "r", false, 8},
      {"a program", "in/first.txt", "in/setup.exe", "MZ", true, 9},
      {"an empty file", "in/first.txt", "in/empty.txt", "", false, 9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto on_disk = [](std::string name) {
      for (char& c : name) c = c == '\\' ? '/' : static_cast<char>(std::tolower(c));
      return name;
    };
    std::filesystem::remove_all(at("in"));
    put(on_disk(row.first), "f");
    put(on_disk(row.subject), row.bytes);
    if (row.program) {
      ASSERT_EQ(chmod(at(on_disk(row.subject)).c_str(), 0755), 0);
    }
    put("bink.log", lines({received_line(row.first), received_line(row.subject)}));
    std::string text = traced_run();
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(redated(on_disk(row.subject)));
    EXPECT_EQ(file_system_requests_of_second(traced_requests(text, dir.path()), at("quillmar.log")),
              row.requests)
        << text;
  }
}

}  // namespace
}  // namespace quillmar::testing
