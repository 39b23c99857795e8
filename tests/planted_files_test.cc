// Files that someone else may have put where the program writes: under the
// temporary name, under the journal's name, in a directory that anyone may
// write to. Each is refused, or removed without being written through; no
// other user's descriptor ever reaches the log.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "tests/support/held_run.h"
#include "tests/support/reason_line.h"
#include "tests/support/scratch_log.h"

namespace quillmar::testing {
namespace {

constexpr uid_t kNobody = 65534;
constexpr uid_t kThirdUser = 65533;
const std::string kSession = "+ 22 Dec 13:00:00 BINK Session with 1:234/5\r\n";

struct stat status_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

mode_t mode_of(const std::string& path) {
  return status_of(path).st_mode & 07777;
}

// A descriptor that the test keeps, and closes at the end.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(Descriptor&& other) : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// The file held as another run holds its temporary log.
Descriptor held_as_by_another_run(const std::string& path) {
  Descriptor held(open(path.c_str(), O_RDONLY));
  EXPECT_GE(held.get(), 0) << path;
  EXPECT_EQ(flock(held.get(), LOCK_EX | LOCK_NB), 0) << path;
  return held;
}

std::string read_through(int fd) {
  std::string bytes(4096, '\0');
  ssize_t n = pread(fd, bytes.data(), bytes.size(), 0);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

class PlantedFiles : public ScratchLogTest {
 public:
  void SetUp() override { lay_out(); }

  // A log with one received line, its file, and a journal that exists.
  void lay_out() {
    std::filesystem::remove_all(dir.path());
    make_directory(dir.path());
    put("in/a.txt", "a");
    put("bink.log", log());
    put("quillmar.log", "");
  }

  static std::string log() { return kSession + lines({received_line("in/a.txt")}); }
  static std::string marked_log() {
    return kSession + lines({marked_line(received_line("in/a.txt"))});
  }
};

TEST_F(PlantedFiles, AFileLeftByAStoppedRunIsRemovedAndNeverWrittenThrough) {
  for (std::string left : {"bink.$$$", "BINK.$$$"}) {
    SCOPED_TRACE(left);
    lay_out();
    put(left, "half a log of a run that stopped\r\n");
    // Whoever still has it open keeps what it held, and never the new log.
    Descriptor kept(open(at(left).c_str(), O_RDONLY));
    ASSERT_GE(kept.get(), 0);
    ProgramRun result = run();
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(get("bink.log"), marked_log());
    EXPECT_EQ(read_through(kept.get()), "half a log of a run that stopped\r\n");
    struct stat left_file;
    ASSERT_EQ(fstat(kept.get(), &left_file), 0);
    EXPECT_EQ(left_file.st_nlink, 0u);
    EXPECT_NE(left_file.st_ino, status_of(at("bink.log")).st_ino);
    EXPECT_EQ(directory_entries(dir.path()),
              (std::vector<std::string>{"bink.log", "in", "quillmar.log"}));
  }
}

// Nothing is re-dated and nothing changes, the journal included.
TEST_F(PlantedFiles, WhatTheTemporaryNameMustNotLoseStopsTheRunBeforeAnyReDating) {
  Descriptor held;
  struct Case {
    const char* what;
    std::function<void(PlantedFiles&, Descriptor&)> make;
    std::string argument;
    std::string report;
  } cases[] = {
      {"a hard link to another user's private file",
       [](PlantedFiles& t, Descriptor&) {
         t.put("precious", "another user's\r\n");
         chmod(t.at("precious").c_str(), 0600);
         if (geteuid() == 0) {
           ASSERT_EQ(chown(t.at("precious").c_str(), kNobody, kNobody), 0);
         }
         ASSERT_EQ(link(t.at("precious").c_str(), t.at("bink.$$$").c_str()), 0);
       },
       "bink.log", report(75, 3)},
      {"a symbolic link",
       [](PlantedFiles& t, Descriptor&) {
         t.put("precious", "kept\r\n");
         ASSERT_EQ(symlink("precious", t.at("bink.$$$").c_str()), 0);
       },
       "bink.log", report(75, 3)},
      {"a read-only file",
       [](PlantedFiles& t, Descriptor&) {
         t.put("bink.$$$", "kept\r\n");
         chmod(t.at("bink.$$$").c_str(), 0444);
       },
       "bink.log", report(75, 3)},
      {"a directory", [](PlantedFiles& t, Descriptor&) { make_directory(t.at("bink.$$$")); },
       "bink.log", report(75, 3)},
      {"another run's temporary log",
       [](PlantedFiles& t, Descriptor& held) {
         t.put("bink.$$$", "another run's copy\r\n");
         held = held_as_by_another_run(t.at("bink.$$$"));
       },
       "bink.log", report(51, 3)},
      {"another run's, in another letter case",
       [](PlantedFiles& t, Descriptor& held) {
         t.put("BINK.$$$", "another run's copy\r\n");
         held = held_as_by_another_run(t.at("BINK.$$$"));
       },
       "bink.log", report(51, 3)},
      {"another run's, the plain form of the name",
       [](PlantedFiles& t, Descriptor& held) {
         std::filesystem::rename(t.at("bink.log"), t.at("bink"));
         t.put("bink.$$$", "another run's copy\r\n");
         held = held_as_by_another_run(t.at("bink.$$$"));
       },
       "bink", report(51, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lay_out();
    c.make(*this, held);
    std::map<std::string, std::string> before = snapshot(dir.path());
    ProgramRun result = run({c.argument});
    held = Descriptor();
    EXPECT_EQ(without_reason(result.errors), c.report);
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_FALSE(redated("in/a.txt"));
  }
}

// Root runs on no log in a directory that others may write; the log's owner
// may not remove another user's file there, and then nothing changes.
TEST_F(PlantedFiles, AnotherUsersTemporaryLogInAStickyDirectoryNeverReachesTheLog) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make a file owned by another user";
  struct Case {
    const char* what;
    std::optional<RunAs> as;
    std::string report;
  } cases[] = {
      {"run by root on root's log", std::nullopt, report(75, 1)},
      {"run by a third user on that user's log", RunAs{kThirdUser, kThirdUser}, report(75, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lay_out();
    if (c.as) {
      ASSERT_EQ(chown(at("bink.log").c_str(), c.as->user, c.as->group), 0);
    }
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
    chmod(at("quillmar.log").c_str(), 0666);
    // The other user makes the file and keeps it open to write through.
    Descriptor planted(open(at("bink.$$$").c_str(), O_RDWR | O_CREAT | O_EXCL, 0644));
    ASSERT_GE(planted.get(), 0);
    ASSERT_EQ(fchown(planted.get(), kNobody, kNobody), 0);
    ASSERT_EQ(write(planted.get(), "planted\r\n", 9), 9);
    ProgramRun result = run_quillmar(dir.path(), {"bink.log"}, c.as);
    EXPECT_EQ(without_reason(result.errors), c.report);
    std::string line = lines({received_line("/etc/chosen-by-another-user")});
    ASSERT_EQ(pwrite(planted.get(), line.data(), line.size(), 0),
              static_cast<ssize_t>(line.size()));
    EXPECT_EQ(get("bink.log"), c.report.empty() ? marked_log() : log());
    if (!c.report.empty()) {
      EXPECT_EQ(contents("bink.$$$"), line);  // still the other user's own file
      EXPECT_FALSE(redated("in/a.txt"));
    }
  }
}

// Held by strace at its change of mode (step 28), the program has written
// the whole copy; until then only its owner may read it.
TEST_F(PlantedFiles, TheCopyIsReadableByItsOwnerAloneUntilItGetsTheLogsBits) {
  if (!have_strace()) GTEST_SKIP() << "needs strace";
  chmod(at("bink.log").c_str(), 0644);
  pid_t tracer = start_held_at(dir.path(), "fchmod", SYS_fchmod, 1);
  ASSERT_GT(tracer, 0) << "the program never reached its change of mode";
  EXPECT_EQ(mode_of(at("bink.$$$")), 0600u);
  EXPECT_EQ(get("bink.$$$"), marked_log());
  EXPECT_EQ(exit_status(tracer), 0);
  EXPECT_EQ(mode_of(at("bink.log")), 0644u);
}

// A copy that a failure after step 28 leaves behind is readable by its
// owner alone, whatever the log's bits, and does not stop the next run.
TEST_F(PlantedFiles, ACopyLeftByAFailureIsReadableByItsOwnerAlone) {
  const std::string appended = "appended\r\n";
  struct Case {
    const char* what;
    mode_t log_mode;
    bool grows;  // a mailer appends a line while the run flushes its copy
    std::string report;
  } cases[] = {
      {"a read-only log", 0444, false, report(75, 32)},
      {"a log that grew during the pass", 0640, true, report(51, 33)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.grows && !have_strace()) continue;
    lay_out();
    chmod(at("bink.log").c_str(), c.log_mode);
    std::string errors;
    if (c.grows) {
      pid_t tracer = start_held_at(dir.path(), "fsync", SYS_fsync, 1);
      ASSERT_GT(tracer, 0) << "the program never reached its first flush";
      Descriptor mailer(open(at("bink.log").c_str(), O_WRONLY | O_APPEND));
      ASSERT_EQ(write(mailer.get(), appended.data(), appended.size()),
                static_cast<ssize_t>(appended.size()));
      mailer = Descriptor();
      exit_status(tracer);
      errors = get("errors");
    } else {
      errors = run().errors;
    }
    EXPECT_EQ(without_reason(errors), c.report);
    EXPECT_EQ(get("bink.log"), log() + (c.grows ? appended : ""));
    EXPECT_EQ(contents("bink.$$$"), marked_log());
    EXPECT_EQ(exists("bink.$$$") ? mode_of(at("bink.$$$")) : 0, 0600u);
    chmod(at("bink.log").c_str(), 0640);
    ProgramRun next = run();
    EXPECT_EQ(next.status, 0) << next.errors;
    EXPECT_FALSE(exists("bink.$$$"));
    EXPECT_EQ(mode_of(at("bink.log")), 0640u);
  }
}

// Held by strace at the swap, a mailer opens the log and keeps it open: the
// look right after the swap finds it, and the old log is put back. The
// copy, under the temporary name again, is readable by its owner alone.
TEST_F(PlantedFiles, ACopyPutBackAfterTheSwapIsReadableByItsOwnerAlone) {
  if (!have_strace()) GTEST_SKIP() << "needs strace";
  chmod(at("bink.log").c_str(), 0644);
  pid_t tracer = start_held_at(dir.path(), "renameat2", SYS_renameat2, 1);
  ASSERT_GT(tracer, 0) << "the program never reached the swap";
  Descriptor mailer(open(at("bink.log").c_str(), O_WRONLY | O_APPEND));
  ASSERT_GE(mailer.get(), 0);
  EXPECT_EQ(exit_status(tracer), 51);
  EXPECT_EQ(without_reason(get("errors")), report(51, 33));
  EXPECT_EQ(get("bink.log"), log());
  EXPECT_EQ(contents("bink.$$$"), marked_log());
  EXPECT_EQ(exists("bink.$$$") ? mode_of(at("bink.$$$")) : 0, 0600u);
}

// Run by the log's owner, who is not root, the program sees another run
// holding the log; a user who is not the owner is refused before that.
TEST_F(PlantedFiles, ALogThatAnotherRunHoldsIsNotReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  for (const char* name : {"bink.log", "quillmar.log", "in/a.txt"})
    ASSERT_EQ(chown(at(name).c_str(), kNobody, kNobody), 0) << name;
  EXPECT_EQ(
      without_reason(run_quillmar(dir.path(), {"bink.log"}, RunAs{kThirdUser, kThirdUser}).errors),
      report(75, 1));
  Descriptor held = held_as_by_another_run(at("bink.log"));
  ProgramRun result = run_quillmar(dir.path(), {"bink.log"}, RunAs{kNobody, kNobody});
  EXPECT_EQ(without_reason(result.errors),
            report(51, 3));  // once its copy is held, before any re-dating
  EXPECT_EQ(get("bink.log"), log());
  EXPECT_FALSE(redated("in/a.txt"));
  EXPECT_EQ(get("quillmar.log"), "");
  held = Descriptor();
  result = run_quillmar(dir.path(), {"bink.log"}, RunAs{kNobody, kNobody});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(get("bink.log"), marked_log());
}

// Marked lines appended to the log itself would make it grow on every run
// and be lost with it: refused before anything is created or re-dated.
TEST_F(PlantedFiles, AJournalThatIsTheLogIsRefusedBeforeAnythingIsCreated) {
  struct Case {
    const char* what;
    std::function<void(PlantedFiles&)> make;
    std::string argument;
    std::string report;
  } cases[] = {
      {"the log named as the journal",
       [](PlantedFiles& t) { std::filesystem::rename(t.at("bink.log"), t.at("quillmar.log")); },
       "quillmar.log", report(75, 2)},
      {"a symbolic link to the log as the journal",
       [](PlantedFiles& t) {
         std::filesystem::remove(t.at("quillmar.log"));
         ASSERT_EQ(symlink("bink.log", t.at("quillmar.log").c_str()), 0);
       },
       "bink.log", report(75, 2)},
      // A log with two names is refused as soon as it is found.
      {"a hard link to the log as the journal",
       [](PlantedFiles& t) {
         std::filesystem::remove(t.at("quillmar.log"));
         ASSERT_EQ(link(t.at("bink.log").c_str(), t.at("quillmar.log").c_str()), 0);
       },
       "bink.log", report(75, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lay_out();
    c.make(*this);
    std::map<std::string, std::string> before = snapshot(dir.path());
    ProgramRun result = run({c.argument});
    EXPECT_EQ(without_reason(result.errors), c.report);
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_FALSE(redated("in/a.txt"));
  }
}

// In a directory that anyone may write to and only owners delete from, a
// journal is used only when it is the user's own or the directory owner's,
// whatever the kernel's protected_symlinks and protected_hardlinks say, and
// a link only when root or the user made it where no one else may write.
// The user here is the log's owner, whose rights a root run takes on.
TEST_F(PlantedFiles, AJournalInAStickyWorldWritableDirectoryMustBeTrusted) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make a journal owned by another user";
  const std::string kPlanted =
      "quillmar: quillmar.log: another user's entry in a shared directory, refused as perhaps "
      "planted\n";
  const std::string kPlantedLink =
      "quillmar: quillmar.log: a link another user could have planted, refused\n";
  struct Case {
    const char* what;
    mode_t directory_mode;
    uid_t directory_owner;
    std::function<void(PlantedFiles&)> make;
    std::string report;   // both lines; empty: the run completes and journals the line
    std::string journal;  // where the marked line goes, when it completes
    uid_t log_owner = kNobody;
  } cases[] = {
      {"another user's file", 01777, 0,
       [](PlantedFiles& t) { ASSERT_EQ(chown(t.at("quillmar.log").c_str(), kThirdUser, 0), 0); },
       report(75, 2) + kPlanted, ""},
      {"another user's file in capitals", 01777, 0,
       [](PlantedFiles& t) {
         std::filesystem::rename(t.at("quillmar.log"), t.at("QUILLMAR.LOG"));
         ASSERT_EQ(chown(t.at("QUILLMAR.LOG").c_str(), kThirdUser, 0), 0);
       },
       report(75, 2) + kPlanted, ""},
      {"another user's symbolic link to the user's file", 01777, 0,
       [](PlantedFiles& t) {
         std::filesystem::remove(t.at("quillmar.log"));
         t.put("notes.txt", "the sysop's notes\r\n");
         ASSERT_EQ(chown(t.at("notes.txt").c_str(), kNobody, kNobody), 0);
         ASSERT_EQ(symlink("notes.txt", t.at("quillmar.log").c_str()), 0);
         ASSERT_EQ(lchown(t.at("quillmar.log").c_str(), kThirdUser, kThirdUser), 0);
       },
       report(75, 2) + kPlantedLink, ""},
      {"a hard link to the user's file", 01777, 0,
       [](PlantedFiles& t) {
         std::filesystem::remove(t.at("quillmar.log"));
         t.put("notes.txt", "the sysop's notes\r\n");
         ASSERT_EQ(chown(t.at("notes.txt").c_str(), kNobody, kNobody), 0);
         ASSERT_EQ(link(t.at("notes.txt").c_str(), t.at("quillmar.log").c_str()), 0);
       },
       report(75, 2) + "quillmar: quillmar.log: a file with more than one name, refused\n", ""},
      {"the user's own file", 01777, 0, [](PlantedFiles&) {}, "", "quillmar.log"},
      // Anyone may write the directory: even the user's own link is not followed.
      {"the user's own symbolic link", 01777, 0,
       [](PlantedFiles& t) {
         std::filesystem::remove(t.at("quillmar.log"));
         t.put("notes.txt", "");
         ASSERT_EQ(chown(t.at("notes.txt").c_str(), kNobody, kNobody), 0);
         ASSERT_EQ(symlink("notes.txt", t.at("quillmar.log").c_str()), 0);
         ASSERT_EQ(lchown(t.at("quillmar.log").c_str(), kNobody, kNobody), 0);
       },
       report(75, 2), ""},
      {"the directory owner's file", 01777, kThirdUser,
       [](PlantedFiles& t) {
         ASSERT_EQ(chown(t.at("quillmar.log").c_str(), kThirdUser, kThirdUser), 0);
         chmod(t.at("quillmar.log").c_str(), 0666);
       },
       "", "quillmar.log"},
      {"another user's symbolic link where only owners may write", 01755, 0,
       [](PlantedFiles& t) {
         std::filesystem::remove(t.at("quillmar.log"));
         t.put("notes.txt", "");
         ASSERT_EQ(symlink("notes.txt", t.at("quillmar.log").c_str()), 0);
         ASSERT_EQ(lchown(t.at("quillmar.log").c_str(), kThirdUser, kThirdUser), 0);
       },
       report(75, 2), ""},
      {"root's symbolic link where only owners may write", 01755, 0,
       [](PlantedFiles& t) {
         std::filesystem::remove(t.at("quillmar.log"));
         t.put("notes.txt", "");
         ASSERT_EQ(chown(t.at("notes.txt").c_str(), kNobody, kNobody), 0);
         ASSERT_EQ(symlink("notes.txt", t.at("quillmar.log").c_str()), 0);
       },
       "", "notes.txt"},
      // Acting as root, the journal must lie where no one else may write.
      {"root's own file, run on root's log", 01777, 0,
       [](PlantedFiles& t) { ASSERT_EQ(chown(t.at("quillmar.log").c_str(), 0, 0), 0); },
       report(75, 2), "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lay_out();
    // The log lies in a directory of its owner's own; the journal in the
    // shared directory the run starts in.
    make_directory(at("logs"));
    std::filesystem::rename(at("bink.log"), at("logs/bink.log"));
    for (const char* name : {"logs", "logs/bink.log", "in", "in/a.txt", "quillmar.log"})
      ASSERT_EQ(chown(at(name).c_str(), c.log_owner, c.log_owner), 0) << name;
    c.make(*this);
    ASSERT_EQ(chown(dir.path().c_str(), c.directory_owner, c.directory_owner), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), c.directory_mode), 0);
    std::map<std::string, std::string> before = snapshot(dir.path());
    ProgramRun result = run({"logs/bink.log"});
    chown(dir.path().c_str(), 0, 0);
    // A row that gives the reason line is checked with it.
    bool with_reason = c.report.find("\nquillmar: ") != std::string::npos;
    EXPECT_EQ(with_reason ? result.errors : without_reason(result.errors), c.report);
    if (c.report.empty()) {
      EXPECT_EQ(get(c.journal),
                before["/" + c.journal] + lines({marked_line(received_line("in/a.txt"))}));
    } else {
      EXPECT_EQ(snapshot(dir.path()), before);
      EXPECT_FALSE(redated("in/a.txt"));
    }
  }
}

}  // namespace
}  // namespace quillmar::testing
