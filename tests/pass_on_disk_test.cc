// The rewrite pass of the real binary on the real file system.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "tests/support/held_run.h"
#include "tests/support/log_holder.h"
#include "tests/support/scratch_log.h"
#include "tests/support/tracing.h"

namespace quillmar::testing {
namespace {

const std::string kSession = "+ 22 Dec 13:00:00 BINK Session with 1:234/5\r\n";
// A log whose end-of-file mark needs a new log, without a received file.
const std::string kLogToReplace = kSession + "\x1a";

ino_t inode(const std::string& path) {
  struct stat status;
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

mode_t permissions(const std::string& path) {
  struct stat status;
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

class PassOnDisk : public ScratchLogTest {
 public:
  // The places, counted from 1 among the file-control requests of a run on
  // bink.log, of the questions whether a lease is being broken. The run
  // starts and ends without a journal.
  std::vector<int> lease_questions() {
    put("bink.log", kLogToReplace);
    std::filesystem::remove(at("quillmar.log"));
    std::string trace = at("fcntl.trace");
    std::vector<int> questions;
    TracedRun run(dir.path());
    run.trace = trace;
    run.requests = "fcntl";
    if (run_traced(run) != 0) return questions;
    std::istringstream lines(read_file(trace));
    int place = 0;
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("fcntl(")) continue;
      ++place;
      if (line.find("F_GETLEASE") != std::string::npos) questions.push_back(place);
    }
    std::filesystem::remove(trace);
    std::filesystem::remove(at("quillmar.log"));
    return questions;
  }
};

struct FileState {
  ino_t node;
  std::string bytes;
  struct timespec modified;
  mode_t mode;
  uid_t owner;
  gid_t group;
};

FileState state_of(const std::string& path) {
  struct stat status;
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return {status.st_ino,  read_file(path), status.st_mtim,
          status.st_mode, status.st_uid,   status.st_gid};
}

void expect_same_file(const FileState& before, const std::string& path) {
  FileState after = state_of(path);
  EXPECT_EQ(after.node, before.node) << "another file";
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
  EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
  EXPECT_EQ(after.mode, before.mode);
  EXPECT_EQ(after.owner, before.owner);
  EXPECT_EQ(after.group, before.group);
}

// A run that marks no line and meets no end-of-file mark leaves the log the
// file it was, with its bytes and its date, and removes its copy.
TEST_F(PassOnDisk, ARunThatMarksNothingLeavesTheLogAsItWas) {
  umask(022);
  struct Case {
    const char* what;
    std::string log;
    mode_t mode;
  } cases[] = {
      {"an empty log", "", 0644},
      {"no received line", kSession + "+ 22 Dec 13:00:09 BINK End of session\r\n", 0644},
      {"bare line feeds", "+ 22 Dec 13:00:00 BINK Session\n+ 22 Dec 13:00:09 BINK End\n", 0644},
      {"no line end after the last line", kSession + "last line", 0644},
      {"lines marked by an earlier run", marked_line(received_line("in/a.txt")) + "\r\n", 0644},
      // the shadow file named by mistake: private, with no received line
      {"a private file", "root:*:19000:0:99999:7:::\ndaemon:*:19000:0:99999:7:::\n", 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(at("etc"));
    put("etc/shadow", c.log);
    chmod(at("etc/shadow").c_str(), c.mode);
    FileState before = state_of(at("etc/shadow"));
    ProgramRun result = run({"etc/shadow"});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    expect_same_file(before, at("etc/shadow"));
    EXPECT_EQ(directory_entries(at("etc")), std::vector<std::string>{"shadow"});
    EXPECT_EQ(get("quillmar.log"), "");
  }
}

TEST_F(PassOnDisk, ALogWithAMarkedLineIsCopiedByteForByteIntoANewFile) {
  std::string log = kSession + "+ 22 Dec 13:00:09 BINK End of session\r\n";
  put("in/a.txt", "a");
  put("bink.log", received_line("in/a.txt") + "\r\n" + log);
  ino_t before = inode(at("bink.log"));
  EXPECT_EQ(run().status, 0);
  EXPECT_EQ(get("bink.log"), marked_line(received_line("in/a.txt")) + "\r\n" + log);
  EXPECT_NE(inode(at("bink.log")), before);
}

// In a log that a marked line makes the run replace.
TEST_F(PassOnDisk, LineEndsBecomeCarriageReturnAndLineFeed) {
  put("in/a.txt", "a");
  const std::string first = received_line("in/a.txt") + "\r\n";
  struct Case {
    std::string log;
    std::string rewritten;
  } cases[] = {
      {"a\rb", "a\r\nb\r\n"},
      {"a\r\n\n\nb\r\n", "a\r\nb\r\n"},
      {"a\nb\r\n", "a\nb\r\n"},
      {"last line", "last line\r\n"},
      {"a\r\n\x1a", "a\r\n"},
      {"a\r\n\x1a"
       "appended after a stray mark\r\n",
       "a\r\nappended after a stray mark\r\n"},
      // A mark that cuts a line, with bytes after it, becomes its line end;
      // what follows is copied as it stands, further marks and all.
      {"cut\x1a"
       "b",
       "cut\r\nb"},
      {"cut\x1a"
       "b\x1a"
       "c\x1a",
       "cut\r\nb\x1a"
       "c\x1a"},
      {"a\r\x1a"
       "b",
       "a\r\nb"},  // after a lone carriage return nothing is cut
      {"a\r\x1a\nb", "a\r\n\nb"},
      {"a\n\r\x1a"
       "b",
       "a\n\r\r\nb"},  // a carriage return after a line feed is data
      {"\x1a"
       "b",
       "b"},
  };
  for (const Case& c : cases) {
    put("bink.log", first + c.log);
    EXPECT_EQ(run().status, 0);
    EXPECT_EQ(get("bink.log"), marked_line(first) + c.rewritten) << ::testing::PrintToString(c.log);
  }
}

TEST_F(PassOnDisk, ALineLongerThanTheBytesExaminedGoesThroughWhole) {
  std::string line(300000, 'x');
  put("bink.log", kSession + line + "\r\n" + kSession);
  EXPECT_EQ(run().status, 0);
  EXPECT_EQ(get("bink.log"), kSession + line + "\r\n" + kSession);
}

TEST_F(PassOnDisk, ALongLineCutByAMarkEndsWhereTheMarkStood) {
  std::string line(300000, 'x');
  put("bink.log", kSession + line + "\x1a" + kSession);
  EXPECT_EQ(run().status, 0);
  EXPECT_EQ(get("bink.log"), kSession + line + "\r\n" + kSession);
}

// An editor's mark with no line end before it, a mailer appending after it:
// this run passes over the received lines from the mark on, and the next
// run, reading them as lines of their own, handles them all.
TEST_F(PassOnDisk, TheNextRunHandlesTheLinesThatAMarkCut) {
  const std::string cut = "+ 22 Dec 01:31:01 ";
  const std::string appended = received_line("in/c.txt");
  put("in/c.txt", "c");
  put("bink.log", cut + "\x1a" + appended + "\r\n");
  ASSERT_EQ(run().status, 0);
  EXPECT_EQ(get("bink.log"), cut + "\r\n" + appended + "\r\n");
  EXPECT_FALSE(redated("in/c.txt"));
  ASSERT_EQ(run().status, 0);
  EXPECT_EQ(get("bink.log"), cut + "\r\n" + marked_line(appended) + "\r\n");
  EXPECT_TRUE(redated("in/c.txt"));
  EXPECT_EQ(get("quillmar.log"), marked_line(appended) + "\r\n");
}

TEST_F(PassOnDisk, TheNewLogKeepsTheOldLogsPermissions) {
  put("in/a.txt", "a");
  put("bink.log", kSession + received_line("in/a.txt") + "\r\n");
  chmod(at("bink.log").c_str(), 0640);
  EXPECT_EQ(run().status, 0);
  EXPECT_EQ(permissions(at("bink.log")), 0640u);
}

// An extended attribute of the file at path, or nullopt when it has none.
std::optional<std::string> attribute(const std::string& path, const char* name) {
  std::string value(65536, '\0');
  ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
  if (size < 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(size));
  return value;
}

// Another user keeps its access through the ACL, and what other programs
// noted in the log's attributes stays. (Write access for another user would
// let that user steer root's run: such a log is refused.) Namespaces that only a
// privileged process may set (trusted.*, security.*) are tried, and must
// come through where the test could set them.
TEST_F(PassOnDisk, TheNewLogKeepsTheLogsACLAndExtendedAttributes) {
  put("in/a.txt", "a");
  put("bink.log", kSession + received_line("in/a.txt") + "\r\n");
  chmod(at("bink.log").c_str(), 0640);
  if (setxattr(at("bink.log").c_str(), "user.origin", "mailer", 6, 0) != 0)
    GTEST_SKIP() << "the scratch directory's file system keeps no user attributes";
  std::string command = "setfacl -m u:nobody:r '" + at("bink.log") + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "needs setfacl (the acl package)";
  std::vector<std::string> names = {"system.posix_acl_access", "user.origin"};
  for (const char* privileged : {"trusted.quillmar", "security.quillmar"})
    if (setxattr(at("bink.log").c_str(), privileged, "kept", 4, 0) == 0)
      names.push_back(privileged);
  std::map<std::string, std::optional<std::string>> before;
  for (const std::string& name : names) before[name] = attribute(at("bink.log"), name.c_str());
  ino_t old_log = inode(at("bink.log"));
  ProgramRun result = run();
  ASSERT_EQ(result.status, 0) << result.errors;
  ASSERT_NE(inode(at("bink.log")), old_log);
  for (const std::string& name : names) {
    ASSERT_TRUE(before[name]) << name;
    EXPECT_EQ(attribute(at("bink.log"), name.c_str()), before[name]) << name;
  }
  EXPECT_EQ(permissions(at("bink.log")), 0640u);  // the group bits show the ACL's mask
}

TEST_F(PassOnDisk, ALogNamedInAnotherCaseKeepsItsNameOnDisk) {
  put("Logs/Binkley.Log", received_line("in/report.txt") + "\r\n");
  put("in/report.txt", "r");
  ProgramRun result = run({"LOGS\\BINKLEY.LOG"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(directory_entries(at("Logs")), (std::vector<std::string>{"Binkley.Log"}));
  EXPECT_EQ(get("Logs/Binkley.Log"), marked_line(received_line("in/report.txt")) + "\r\n");
  EXPECT_TRUE(redated("in/report.txt"));
}

TEST_F(PassOnDisk, ASymbolicLinkToTheLogStaysALink) {
  put("real/bink.log", kSession + received_line("in/a.txt") + "\r\n");
  put("in/a.txt", "a");
  ASSERT_EQ(symlink("real/bink.log", at("bink.log").c_str()), 0);
  EXPECT_EQ(run().status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(at("bink.log")));
  EXPECT_EQ(get("real/bink.log"), kSession + marked_line(received_line("in/a.txt")) + "\r\n");
  EXPECT_FALSE(exists("bink.$$$"));
}

TEST_F(PassOnDisk, AReadOnlyLogIsLeftAsItWasAfterTheWholePass) {
  std::string log = received_line("in/a.txt") + "\r\n";
  put("bink.log", log);
  put("in/a.txt", "a");
  chmod(at("bink.log").c_str(), 0444);
  ProgramRun result = run();
  EXPECT_EQ(result.status, 75);
  EXPECT_EQ(without_reason(result.errors), report(75, 32));
  EXPECT_EQ(get("bink.log"), log);
  EXPECT_EQ(get("bink.$$$"), marked_line(log.substr(0, log.size() - 2)) + "\r\n");
  EXPECT_EQ(get("quillmar.log"), get("bink.$$$"));
  EXPECT_TRUE(redated("in/a.txt"));
}

TEST_F(PassOnDisk, AMissingLogCreatesNothing) {
  ProgramRun result = run({"missing.log"});
  EXPECT_EQ(result.status, 53);
  EXPECT_EQ(without_reason(result.errors), report(53, 1));
  EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{});
  EXPECT_EQ(without_reason(run({"gone/missing.log"}).errors), report(76, 1));
}

TEST_F(PassOnDisk, RefusesWhatMustNotBeUsedAsTheTemporaryLog) {
  struct Case {
    const char* what;
    std::function<void(PassOnDisk&)> make;
    std::string argument;
    std::string report;
    bool journal_created;
  } cases[] = {
      {"a read-only file",
       [](PassOnDisk& t) {
         t.put("bink.$$$", "keep");
         chmod(t.at("bink.$$$").c_str(), 0444);
       },
       "bink.log", report(75, 3), true},
      {"a symbolic link elsewhere",
       [](PassOnDisk& t) {
         t.put("other", "keep");
         ASSERT_EQ(symlink("other", t.at("bink.$$$").c_str()), 0);
       },
       "bink.log", report(75, 3), true},
      {"a directory", [](PassOnDisk& t) { make_directory(t.at("bink.$$$")); }, "bink.log",
       report(75, 3), true},
      {"the log itself", [](PassOnDisk& t) { t.put("bink.$$$", kSession); }, "bink.$$$",
       report(75, 3), false},
      {"the log itself, named in another case", [](PassOnDisk& t) { t.put("bink.$$$", kSession); },
       "BINK.$$$", report(75, 3), false},
      // A log with two names is refused as soon as it is found.
      {"a hard link to the log",
       [](PassOnDisk& t) {
         ASSERT_EQ(link(t.at("bink.log").c_str(), t.at("bink.$$$").c_str()), 0);
       },
       "bink.log", report(75, 1), false},
      {"a symbolic link to the log",
       [](PassOnDisk& t) { ASSERT_EQ(symlink("bink.log", t.at("bink.$$$").c_str()), 0); },
       "bink.log", report(75, 3), false},
      {"a plain name whose temporary name is the log",
       [](PassOnDisk& t) {
         t.put("BINK.$$$", kSession);
         ASSERT_EQ(symlink("BINK.$$$", t.at("BINK").c_str()), 0);
       },
       "BINK", report(75, 4), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.path());
    make_directory(dir.path());
    put("bink.log", kSession);
    c.make(*this);
    std::string on_disk = c.argument == "BINK.$$$" ? "bink.$$$" : c.argument;
    std::string log = get(on_disk);
    ProgramRun result = run({c.argument});
    EXPECT_EQ(without_reason(result.errors), c.report);
    EXPECT_EQ(get(on_disk), log);
    EXPECT_EQ(exists("quillmar.log"), c.journal_created);
    // What lay under the temporary name is untouched.
    for (const char* kept : {"other", "bink.$$$"}) {
      if (std::filesystem::is_regular_file(at(kept)) && c.journal_created) {
        EXPECT_EQ(get(kept), "keep") << kept;
      }
    }
  }
}

TEST_F(PassOnDisk, RefusesATemporaryLogOnAnotherFileSystemBeforeReDatingAnything) {
  struct statfs here;
  struct statfs shm;
  ASSERT_EQ(statfs(dir.path().c_str(), &here), 0);
  if (statfs("/dev/shm", &shm) != 0 ||
      std::memcmp(&here.f_fsid, &shm.f_fsid, sizeof here.f_fsid) == 0)
    GTEST_SKIP() << "needs /dev/shm on a file system of its own";
  ScratchDirectory elsewhere;
  std::string shm_dir = "/dev/shm/" + std::filesystem::path(elsewhere.path()).filename().string();
  make_directory(shm_dir);
  write_file(shm_dir + "/bink.log", received_line("in/a.txt") + "\r\n");
  put("in/a.txt", "a");
  // The log lies behind a directory link whose name holds the first dot, so
  // the temporary log would lie here, on this file system.
  ASSERT_EQ(symlink(shm_dir.c_str(), at("logs.d").c_str()), 0);
  ProgramRun result = run({"logs.d/bink.log"});
  EXPECT_EQ(without_reason(result.errors), report(74, 5));
  EXPECT_FALSE(redated("in/a.txt"));
  EXPECT_EQ(read_file(shm_dir + "/bink.log"), received_line("in/a.txt") + "\r\n");
  std::filesystem::remove_all(shm_dir);
}

// Held at its first flush, the log is renamed away and a new one started in
// its place, as a mailer that turns its log over would.
TEST_F(PassOnDisk, RefusesToReplaceALogRenamedAwayDuringThePass) {
  if (!have_strace()) GTEST_SKIP() << "needs strace";
  put("bink.log", kLogToReplace);
  pid_t tracer = start_held_at(dir.path(), "fsync", SYS_fsync, 1);
  ASSERT_GT(tracer, 0) << "the program never reached its first flush";
  ASSERT_EQ(rename(at("bink.log").c_str(), at("old.log").c_str()), 0);
  write_file(at("bink.log"), "a new log\r\n");
  EXPECT_EQ(exit_status(tracer), 51);
  EXPECT_EQ(without_reason(get("errors")), report(51, 33));
  EXPECT_EQ(get("bink.log"), "a new log\r\n");
  EXPECT_EQ(get("old.log"), kLogToReplace);
}

// Held while it holds a write lease on the log (at the request that asks
// whether the lease is being broken), a mailer opens the log to append: its
// open waits for the lease, the kernel tells the program, and the program
// must neither die of that nor miss it.
TEST_F(PassOnDisk, NoticesAMailerThatOpensTheLogWhileItLooks) {
  if (!have_strace()) GTEST_SKIP() << "needs strace";
  // Each look asks whether its lease is being broken (F_GETLEASE): the first
  // once the copy is held, the second before the swap. Where those questions
  // fall among the run's file-control requests is counted on a run of its
  // own, from the same files.
  struct Case {
    int look;  // 1 or 2
    int step;
  } cases[] = {{1, 3}, {2, 33}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    std::vector<int> questions = lease_questions();
    // The third is the look at the old log after the swap.
    ASSERT_EQ(questions.size(), 3u) << "three looks, each with one question";
    put("bink.log", kLogToReplace);
    pid_t tracer = start_held_at(dir.path(), "fcntl", SYS_fcntl, questions[c.look - 1]);
    ASSERT_GT(tracer, 0) << "the program never took the lease";
    int mailer = open(at("bink.log").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(mailer, 0);
    ASSERT_EQ(write(mailer, "appended\r\n", 10), 10);
    close(mailer);
    EXPECT_EQ(exit_status(tracer), 51);
    EXPECT_EQ(without_reason(get("errors")), report(51, c.step));
    EXPECT_EQ(get("bink.log"), kLogToReplace + "appended\r\n");
    std::filesystem::remove(at("bink.$$$"));
  }
}

// Two runs on one log, the first slowed right after its open of the log (its
// open of the journal is held two seconds under strace), the second started
// meanwhile: the second finds the log open in the first and stops before it
// re-dates anything; the first then handles every line, once.
TEST_F(PassOnDisk, ASecondRunMeetingTheFirstsOpenLogStopsBeforeReDating) {
  if (!have_strace()) GTEST_SKIP() << "needs strace";
  put("in/a.txt", "a");
  put("in/b.txt", "b");
  const std::vector<std::string> received = {received_line("in/a.txt"), received_line("in/b.txt")};
  put("bink.log", kSession + lines(received));
  TracedRun slowed(dir.path());
  slowed.requests = "openat";
  slowed.injections = {"openat:delay_enter=2000000:when=1"};
  slowed.path = "quillmar.log";
  slowed.errors = "first";
  pid_t first = start_held(slowed, SYS_openat);
  ASSERT_GT(first, 0) << "the first run was not held at the journal's open";
  ProgramRun second = run();
  EXPECT_EQ(exit_status(first), 0);
  EXPECT_EQ(get("first"), "");
  EXPECT_EQ(second.status, 51);
  EXPECT_EQ(without_reason(second.errors), report(51, 3));
  EXPECT_EQ(get("bink.log"),
            kSession + lines({marked_line(received[0]), marked_line(received[1])}));
  EXPECT_EQ(get("quillmar.log"), lines({marked_line(received[0]), marked_line(received[1])}));
}

// A mailer that keeps the log open when the run starts stops it early.
TEST_F(PassOnDisk, RefusesToReplaceALogThatAnotherProgramHoldsOpen) {
  const std::string log = kSession + received_line("in/a.txt") + "\r\n";
  put("in/a.txt", "a");
  put("bink.log", log);
  ProgramRun result;
  {
    LogHolder holder(at("bink.log"));
    result = run();
  }
  // Seen once the copy is held, before anything is re-dated or journaled.
  EXPECT_EQ(without_reason(result.errors), report(51, 3));
  EXPECT_EQ(get("bink.log"), log);
  EXPECT_FALSE(redated("in/a.txt"));
  EXPECT_EQ(get("quillmar.log"), "");
  EXPECT_EQ(run().status, 0);  // once the other program has let go
}

}  // namespace
}  // namespace quillmar::testing
