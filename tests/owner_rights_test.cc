// Root's run in the mailer's directories does the log owner's work with the
// log owner's rights: a link or a file that the mailer's account (or any
// other) planted takes it no further than that account could go, and the
// new log stays the owner's. The machine's own files are stood for by a
// root-only directory in the scratch directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "tests/support/reason_line.h"
#include "tests/support/scratch_log.h"
#include "tests/support/tracing.h"

namespace quillmar::testing {
namespace {

// The mailer's account and a member of its group, by number: no account is
// made for a test. 65534 has an account on Debian (nobody); 65533 has none.
constexpr uid_t kMailer = 65534;
constexpr gid_t kMailerGroup = 65534;
constexpr uid_t kMember = 65533;
const std::string kSession = "+ 22 Dec 13:00:00 BINK Session with 1:234/5";
const std::string kSecret = "root's own file\n";

struct stat status_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

bool has_acl(const std::string& path) {
  return getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
}

// /srv/bbs as the README sets it up: the mailer's directories, its log and
// inbound files; beside it a root-only directory standing for /etc.
class OwnerRights : public ScratchLogTest {
 public:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to make files of other users";
    umask(022);
    lay_out();
  }

  void lay_out() {
    std::filesystem::remove_all(dir.path());
    make_directory(dir.path());
    chmod(dir.path().c_str(), 0755);
    mailers("srv");
    mailers("srv/bbs");
    mailers("srv/bbs/binkley");
    mailers("srv/bbs/inbound");
    put("srv/bbs/inbound/report.txt", "r");
    give("srv/bbs/inbound/report.txt", kMailer);
    put("srv/bbs/binkley/binkley.log", log_of("inbound/report.txt"));
    give("srv/bbs/binkley/binkley.log", kMailer);
    put("etc/target", kSecret);
    chmod(at("etc/target").c_str(), 0600);
    set_old_date(at("etc/target"));
  }

  static std::string log_of(const std::string& path) {
    return lines({kSession, received_line(path)});
  }
  static std::string marked_log_of(const std::string& path) {
    return lines({kSession, marked_line(received_line(path))});
  }

  void mailers(const std::string& directory) {
    make_directory(at(directory));
    give(directory, kMailer);
  }
  void give(const std::string& name, uid_t owner, gid_t group = kMailerGroup) {
    ASSERT_EQ(lchown(at(name).c_str(), owner, group), 0) << name;
  }
  // A symbolic link made by `owner`.
  void link_as(uid_t owner, const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), at(name).c_str()), 0) << name;
    give(name, owner);
  }

  ProgramRun run_in_bbs(std::optional<RunAs> as = std::nullopt,
                        const std::string& argument = "binkley/binkley.log") {
    return run_quillmar(at("srv/bbs"), {argument}, as);
  }

  bool target_untouched() { return get("etc/target") == kSecret && !redated("etc/target"); }
};

struct Refused {
  const char* what;
  std::function<void(OwnerRights&)> plant;
  std::optional<RunAs> as;  // root when none
  std::string argument;
  std::string report;
};

// Each is refused before any file is re-dated, and the machine's file never
// changes; the mailer's log stays as it was.
TEST_F(OwnerRights, WhatAnotherAccountPlantedStopsRootsRun) {
  const Refused cases[] = {
      {"the log a link of the mailer's to a root-only file",
       [](OwnerRights& t) {
         std::filesystem::remove(t.at("srv/bbs/binkley/binkley.log"));
         t.link_as(kMailer, t.at("etc/target"), "srv/bbs/binkley/binkley.log");
       },
       std::nullopt, "binkley/binkley.log", report(75, 1)},
      {"the journal a link of the mailer's to a root-only file",
       [](OwnerRights& t) {
         t.put("srv/bbs/binkley/binkley.log",
               log_of("inbound/report.txt") + lines({"id>/tmp/pwned ;:  BINK Received-ZMOD x"}));
         t.give("srv/bbs/binkley/binkley.log", kMailer);
         t.link_as(kMailer, t.at("etc/target"), "srv/bbs/quillmar.log");
       },
       std::nullopt, "binkley/binkley.log", report(75, 2)},
      {"the journal a hard link to a root-only file",
       [](OwnerRights& t) {
         ASSERT_EQ(link(t.at("etc/target").c_str(), t.at("srv/bbs/quillmar.log").c_str()), 0);
       },
       std::nullopt, "binkley/binkley.log", report(75, 2)},
      {"a received path naming a root-only directory",
       [](OwnerRights& t) {
         t.put("srv/bbs/binkley/binkley.log", log_of(t.at("etc/nologin")));
         t.give("srv/bbs/binkley/binkley.log", kMailer);
       },
       std::nullopt, "binkley/binkley.log", report(75, 12)},
      {"a received path naming a root-only file",
       [](OwnerRights& t) {
         t.put("srv/bbs/binkley/binkley.log", log_of(t.at("etc/target")));
         t.give("srv/bbs/binkley/binkley.log", kMailer);
       },
       std::nullopt, "binkley/binkley.log", report(75, 12)},
      {"a run by a member of the mailer's group",
       [](OwnerRights& t) { chmod(t.at("srv/bbs/binkley/binkley.log").c_str(), 0664); },
       RunAs{kMember, kMailerGroup}, "binkley/binkley.log", report(75, 1)},
      {"a log with two names",
       [](OwnerRights& t) {
         t.mailers("srv/bbs/spool");
         ASSERT_EQ(link(t.at("srv/bbs/binkley/binkley.log").c_str(),
                        t.at("srv/bbs/spool/binkley.log").c_str()),
                   0);
       },
       std::nullopt, "spool/binkley.log", report(75, 1)},
      {"a log whose group its owner is not in",
       [](OwnerRights& t) { t.give("srv/bbs/binkley/binkley.log", kMailer, kMember); },
       std::nullopt, "binkley/binkley.log", report(75, 3)},
      {"a link of a group member's to the mailer's log",
       [](OwnerRights& t) {
         chmod(t.at("srv/bbs").c_str(), 0775);
         t.link_as(kMember, "binkley/binkley.log", "srv/bbs/bink.lnk");
       },
       std::nullopt, "bink.lnk", report(75, 1)},
      {"the mailer's own link in a directory its group may write",
       [](OwnerRights& t) {
         chmod(t.at("srv/bbs").c_str(), 0775);
         t.link_as(kMailer, "binkley/binkley.log", "srv/bbs/bink.lnk");
       },
       std::nullopt, "bink.lnk", report(75, 1)},
      {"a root-owned log that the mailer's group may write, as some rotation setups make",
       [](OwnerRights& t) {
         make_directory(t.at("logs"));
         t.put("logs/bink.log", log_of(t.at("srv/bbs/inbound/report.txt")));
         t.give("logs/bink.log", 0, kMailerGroup);
         chmod(t.at("logs/bink.log").c_str(), 0664);
       },
       std::nullopt, "../../logs/bink.log", report(75, 1)},
      {"a drive a link of a group member's",
       [](OwnerRights& t) {
         chmod(t.at("srv/bbs").c_str(), 0775);
         t.link_as(kMember, "inbound", "srv/bbs/c:");
         t.put("srv/bbs/binkley/binkley.log", log_of("C:\\report.txt"));
         t.give("srv/bbs/binkley/binkley.log", kMailer);
       },
       std::nullopt, "binkley/binkley.log", report(75, 12)},
      {"a root-owned log in the mailer's directory",
       [](OwnerRights& t) { t.give("srv/bbs/binkley/binkley.log", 0, 0); }, std::nullopt,
       "binkley/binkley.log", report(75, 1)},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    lay_out();
    c.plant(*this);
    std::string log = get("srv/bbs/binkley/binkley.log");
    ProgramRun result = run_in_bbs(c.as, c.argument);
    EXPECT_EQ(without_reason(result.errors), c.report);
    EXPECT_TRUE(target_untouched());
    EXPECT_FALSE(exists("etc/nologin"));
    EXPECT_EQ(get("srv/bbs/binkley/binkley.log"), log);
    EXPECT_FALSE(redated("srv/bbs/inbound/report.txt"));
    // Refused before the temporary log is made, or, for a received file,
    // after it, as after any failure in the pass.
    EXPECT_EQ(exists("srv/bbs/binkley/binkley.$$$"), c.report == report(75, 12));
  }
}

struct Completes {
  const char* what;
  std::function<void(OwnerRights&)> set_up;
  std::optional<RunAs> as;
  std::string directory;  // where the run starts
  std::string argument;
  std::string log;  // the log on disk
  uid_t owner;      // of the new log, and of a journal the run makes
};

TEST_F(OwnerRights, TheOwnersWorkStillGoesThrough) {
  const Completes cases[] = {
      {"root's run on the mailer's log", [](OwnerRights&) {}, std::nullopt, "srv/bbs",
       "binkley/binkley.log", "srv/bbs/binkley/binkley.log", kMailer},
      {"the mailer's own run", [](OwnerRights&) {}, RunAs{kMailer, kMailerGroup}, "srv/bbs",
       "binkley/binkley.log", "srv/bbs/binkley/binkley.log", kMailer},
      {"the mailer's own link in its own directory",
       [](OwnerRights& t) { t.link_as(kMailer, "binkley/binkley.log", "srv/bbs/bink.lnk"); },
       std::nullopt, "srv/bbs", "bink.lnk", "srv/bbs/binkley/binkley.log", kMailer},
      {"root's link in root's directory to the mailer's log",
       [](OwnerRights& t) {
         make_directory(t.at("links"));
         t.link_as(0, t.at("srv/bbs/binkley/binkley.log"), "links/bink.lnk");
       },
       std::nullopt, "srv/bbs", "../../links/bink.lnk", "srv/bbs/binkley/binkley.log", kMailer},
      {"root's own log in root's own directories",
       [](OwnerRights& t) {
         make_directory(t.at("root"));
         chmod(t.at("root").c_str(), 0700);
         t.put("root/bink.log", log_of("report.txt"));
         t.put("root/report.txt", "r");
       },
       std::nullopt, "root", "bink.log", "root/bink.log", 0},
      {"a log of a uid without an account",
       [](OwnerRights& t) {
         t.give("srv/bbs", kMember, kMember);
         t.give("srv/bbs/binkley", kMember, kMember);
         t.give("srv/bbs/inbound", kMember, kMember);
         t.give("srv/bbs/inbound/report.txt", kMember, kMember);
         t.give("srv/bbs/binkley/binkley.log", kMember, kMember);
       },
       std::nullopt, "srv/bbs", "binkley/binkley.log", "srv/bbs/binkley/binkley.log", kMember},
  };
  for (const Completes& c : cases) {
    SCOPED_TRACE(c.what);
    lay_out();
    c.set_up(*this);
    struct stat old_log = status_of(at(c.log));
    std::string received = c.owner == 0 ? "report.txt" : "inbound/report.txt";
    ProgramRun result = run_quillmar(at(c.directory), {c.argument}, c.as);
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(get(c.log), marked_log_of(received));
    struct stat new_log = status_of(at(c.log));
    EXPECT_NE(new_log.st_ino, old_log.st_ino);
    EXPECT_EQ(new_log.st_uid, old_log.st_uid);
    EXPECT_EQ(new_log.st_gid, old_log.st_gid);
    EXPECT_EQ(new_log.st_mode, old_log.st_mode);
    EXPECT_EQ(status_of(at(c.directory + "/quillmar.log")).st_uid, c.owner);
    EXPECT_TRUE(target_untouched());
  }
}

// What the run makes shows the log's lines: it is no more open to others
// than the log is, whatever the directory's default ACL or the umask give.
TEST_F(OwnerRights, TheNewLogAndANewJournalAreNoMoreOpenThanTheLog) {
  std::string command = "setfacl -m d:u:" + std::to_string(kMember) + ":rw '" +
                        at("srv/bbs/binkley") + "' '" + at("srv/bbs") + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "needs setfacl (the acl package)";
  for (mode_t mode : {0600, 0640}) {
    SCOPED_TRACE(mode);
    std::filesystem::remove(at("srv/bbs/quillmar.log"));
    put("srv/bbs/binkley/binkley.log", log_of("inbound/report.txt"));
    give("srv/bbs/binkley/binkley.log", kMailer);
    chmod(at("srv/bbs/binkley/binkley.log").c_str(), mode);
    ProgramRun result = run_in_bbs();
    ASSERT_EQ(result.status, 0) << result.errors;
    for (const char* made : {"srv/bbs/binkley/binkley.log", "srv/bbs/quillmar.log"}) {
      SCOPED_TRACE(made);
      EXPECT_FALSE(has_acl(at(made)));
      EXPECT_EQ(status_of(at(made)).st_mode & 07777, mode);
      EXPECT_EQ(status_of(at(made)).st_uid, kMailer);
    }
  }
}

// What the directory's default ACL gave the copy, or a journal this run
// creates, is removed; a removal refused (as a security module may refuse
// it) stops the run there, the log as it was, rather than leave a file of
// the log's lines open to another user.
TEST_F(OwnerRights, AnInheritedACLThatCannotBeRemovedStopsTheRun) {
  if (!have_strace()) GTEST_SKIP() << "needs strace";
  struct Case {
    const char* what;
    const char* directory;  // whose default ACL gives another user access
    bool journal_there;     // so that the first removal is the copy's
    const char* made;       // what gets the ACL, and keeps it from the other user
    int step;
  } cases[] = {
      {"the copy", "srv/bbs/binkley", true, "srv/bbs/binkley/binkley.$$$", 28},
      {"a new journal", "srv/bbs", false, "srv/bbs/quillmar.log", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lay_out();
    if (c.journal_there) {
      put("srv/bbs/quillmar.log", "");
      give("srv/bbs/quillmar.log", kMailer);
    }
    std::string command =
        "setfacl -m d:u:" + std::to_string(kMember) + ":rw '" + at(c.directory) + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "needs setfacl (the acl package)";
    std::string log = get("srv/bbs/binkley/binkley.log");
    TracedRun refused(at("srv/bbs"));
    refused.arguments = {"binkley/binkley.log"};
    refused.injections = {"fremovexattr:error=EACCES:when=1"};
    refused.follow_forks = true;
    refused.errors = at("errors");
    EXPECT_EQ(run_traced(refused), 75);
    EXPECT_EQ(without_reason(get("errors")), report(75, c.step));
    EXPECT_EQ(get("srv/bbs/binkley/binkley.log"), log);
    EXPECT_FALSE(has_acl(at("srv/bbs/binkley/binkley.log")));
    // What is left keeps the ACL's entries masked: no group bits.
    if (std::filesystem::exists(at(c.made))) {
      EXPECT_EQ(status_of(at(c.made)).st_mode & 070, 0u);
    }
  }
}

}  // namespace
}  // namespace quillmar::testing
