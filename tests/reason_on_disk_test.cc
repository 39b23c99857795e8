// The real program without a terminal: after the failure report, standard
// error holds one line more, naming the file the failed step concerns and
// the reason, for the sysop who reads it in cron's mail.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/log_holder.h"
#include "tests/support/scratch_log.h"

namespace quillmar::testing {
namespace {

// A user other than root is needed because permission bits do not stop root from writing. The
// number serves as the group too.
constexpr uid_t kNobody = 65534;

// Keeps the descriptor of a locked file between the step that prepares a case and the end of its
// run, so that the lock is held for as long as the program runs.
class ReasonOnDisk : public ScratchLogTest {
 public:
  // Holds the file as another run holds its temporary log.
  void lock(const std::string& name) {
    // A flock belongs to the open file, not to the process. Without O_CLOEXEC the started program
    // would inherit the descriptor and could keep the lock alive after it is closed here. Reading
    // access is enough to take the lock.
    locked = open(at(name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(locked, 0);
    ASSERT_EQ(flock(locked, LOCK_EX), 0);
  }
  // Closes a descriptor left open when the test body ends early, by an exception for instance. The
  // loop sets locked back to -1 after its own close, so nothing is closed twice.
  ~ReasonOnDisk() override {
    if (locked >= 0) close(locked);
  }

  int locked = -1;
};

// The directory and every file in it are made over to `user`.
void give_everything_to(ScratchLogTest& t, uid_t user) {
  // The empty name stands for the scratch directory itself. The run needs it to create files
  // beside the log. Giving files away takes root, so only a case marked as_nobody may call this.
  for (const char* name : {"", "bink.log", "in", "in/REPORT.TXT"})
    ASSERT_EQ(chown(t.at(name).c_str(), user, user), 0) << name;
}

TEST_F(ReasonOnDisk, FollowsTheReportWithTheFileAndTheReason) {
  // With 70000 bytes after "in/" the line is well past the limit of 65535. The reason shows the
  // first 255 bytes of the path: "in/" and 252 times x.
  std::string long_path = "in/" + std::string(70000, 'x');
  struct Case {
    const char* what;
    std::vector<std::string> log;  // the received paths in bink.log
    std::function<void(ReasonOnDisk&)> make;
    std::vector<std::string> arguments;
    bool as_nobody;  // and skipped where the tests do not run as root
    // Another program has the log open during the run.
    bool log_held;
    // All of standard error, the report and then the reason. It has to begin with the report,
    // because the expected exit status is read from it.
    std::string errors;
  } cases[] = {
      {"a missing log",
       {},
       [](ReasonOnDisk&) {},
       {"missing.log"},
       false,
       false,
       report(53, 1) + "quillmar: missing.log: No such file or directory\n"},
      {"a missing directory",
       {},
       [](ReasonOnDisk&) {},
       {"gone/missing.log"},
       false,
       false,
       report(76, 1) + "quillmar: gone/missing.log: No such file or directory\n"},
      {"a received file this user may not write",
       {"in/REPORT.TXT"},
       [](ReasonOnDisk& t) {
         // Everything goes to the user of the run, and then the received file alone goes back to
         // root. The run thus gets as far as step 12 and is refused there, not earlier at the log
         // or the journal.
         give_everything_to(t, kNobody);
         ASSERT_EQ(chown(t.at("in/REPORT.TXT").c_str(), 0, 0), 0);
       },
       {"bink.log"},
       true,
       false,
       report(75, 12) + "quillmar: in/REPORT.TXT: Permission denied\n"},
      {"a read-only received file",
       {"in/REPORT.TXT"},
       [](ReasonOnDisk& t) { ASSERT_EQ(chmod(t.at("in/REPORT.TXT").c_str(), 0444), 0); },
       {"bink.log"},
       false,
       false,
       report(75, 12) +
           "quillmar: in/REPORT.TXT: the file is read-only: its owner may not write it\n"},
      {"a directory as the received file",
       {"in"},
       [](ReasonOnDisk&) {},
       {"bink.log"},
       false,
       false,
       report(75, 12) + "quillmar: in: not an ordinary file\n"},
      {"a FIFO as the received file",
       {"in/pipe"},
       [](ReasonOnDisk& t) { ASSERT_EQ(mkfifo(t.at("in/pipe").c_str(), 0644), 0); },
       {"bink.log"},
       false,
       false,
       report(75, 12) + "quillmar: in/pipe: not an ordinary file\n"},
      {"a control byte in the received path",
       {"in/a\x01z\x7f.txt"},
       [](ReasonOnDisk&) {},
       {"bink.log"},
       false,
       false,
       report(64, 12) + "quillmar: in/a\\x01z\\x7F.txt: a control byte in the received path\n"},
      {"a received line too long",
       {long_path},
       [](ReasonOnDisk&) {},
       {"bink.log"},
       false,
       false,
       report(64, 12) + "quillmar: " + long_path.substr(0, 255) +
           "...: the received line is longer than 65535 bytes\n"},
      {"a link under the temporary name",
       {},
       [](ReasonOnDisk& t) { ASSERT_EQ(symlink("elsewhere", t.at("bink.$$$").c_str()), 0); },
       {"bink.log"},
       false,
       false,
       report(75, 3) +
           "quillmar: bink.$$$: a file under the temporary name that no stopped run left\n"},
      {"another run's temporary log",
       {},
       [](ReasonOnDisk& t) {
         // The file is empty and locked. The lock is what makes this error 51, a file in use,
         // where the link in the case before gives 75.
         t.put("bink.$$$", "");
         t.lock("bink.$$$");
       },
       {"bink.log"},
       false,
       false,
       report(51, 3) + "quillmar: bink.$$$: another run of the program holds the file\n"},
      {"the log as the journal",
       {},
       [](ReasonOnDisk& t) { t.put("quillmar.log", ""); },
       {"quillmar.log"},
       false,
       false,
       report(75, 2) + "quillmar: quillmar.log: the journal is the log itself\n"},
      {"a log another program holds open",
       {},
       [](ReasonOnDisk&) {},
       {"bink.log"},
       false,
       true,
       report(51, 3) + "quillmar: bink.log: the log changed during the run: renamed, grown, or " +
           "held by another program\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Tested before anything is prepared, since the chown calls of such a case would fail without
    // root.
    if (c.as_nobody && geteuid() != 0) {
      std::cout << "skipped \"" << c.what << "\": needs root, to run as another user\n";
      continue;
    }
    // Each case starts from an empty directory; a link, a journal or a marked log left by the case
    // before would change how the next run ends.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      std::filesystem::remove_all(entry.path());
    std::vector<std::string> log;
    for (const std::string& path : c.log) log.push_back(received_line(path));
    put("bink.log", lines(log));
    // Written for every case, also where the log does not name it: the directory "in" has to exist
    // for the case that makes a FIFO in it and for the one that names it as the received file.
    put("in/REPORT.TXT", "report");
    // Comes after the files are written, because some cases change the owner or the mode of those
    // files.
    c.make(*this);
    std::optional<LogHolder> holder;
    if (c.log_held) holder.emplace(at("bink.log"));
    std::optional<RunAs> as;
    if (c.as_nobody) as = RunAs{kNobody, kNobody};
    ProgramRun result = run_quillmar(dir.path(), c.arguments, as);
    // The holder has to last through the run and no longer, so that the next case finds its log
    // free.
    holder.reset();
    if (locked >= 0) close(locked);
    locked = -1;
    // Gives the directory back to the user of the tests after the case that made it over to
    // another.
    chown(dir.path().c_str(), getuid(), getgid());
    EXPECT_EQ(result.errors, c.errors);
    // The expected status is the number in the report: substr(6) skips "Error ", and stoi stops at
    // the first byte that is no digit, so "Error 53  at pgm-ctr: 1" gives 53.
    EXPECT_EQ(result.status, std::stoi(c.errors.substr(6)));
    EXPECT_EQ(result.output, "");
  }
}

}  // namespace
}  // namespace quillmar::testing
