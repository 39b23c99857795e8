// The Windows build's temporary log under wine: its name as the open
// prepares it, what it finds under that name, another program holding it or
// the log, and two runs whose temporary names are the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/files.h"
#include "tests/support/reason_line.h"
#include "tests/support/run_quillmar.h"
#include "tests/support/scratch_log.h"
#include "tests/wine/background_program.h"
#include "tests/wine/support_wine.h"
#include "tests/wine/wine_files.h"

namespace quillmar::testing {
namespace {

// A log with a received line and a plain one, its received file, and a
// journal with a line from an earlier run.
class WineTemporaryLog : public WineFiles {
 protected:
  void put_log(const std::string& name) {
    put("in/a.txt", "aaa");
    log = {received_line("in\\a.txt"), "+ 22 Dec 13:00:02 BINK End of session"};
    put(name, lines(log));
    put("quillmar.log", journal);
  }

  // The log as a completed run leaves it, and the journal.
  void expect_completed(const ProgramRun& run, const std::string& name) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(get(name), lines({marked_line(log[0]), log[1]}));
    EXPECT_TRUE(redated("in/a.txt"));
    EXPECT_EQ(get("in/a.txt"), "aaa");
    EXPECT_EQ(get("quillmar.log"), journal + lines({marked_line(log[0])}));
  }

  // Nothing re-dated, the log and the journal as they were.
  void expect_refused_before_the_pass(const ProgramRun& run, int error, int step,
                                      const std::string& name) {
    EXPECT_EQ(run.status, error);
    EXPECT_EQ(without_reason(run.errors), windows_report(error, step));
    EXPECT_EQ(get(name), lines(log));
    EXPECT_FALSE(redated("in/a.txt"));
    EXPECT_EQ(get("quillmar.log"), journal);
  }

  std::vector<std::string> log;
  std::string journal = lines({marked_line(received_line("in/old.txt"))});
};

struct LongArgumentCase {
  const char* test_name;
  std::size_t length;  // of the argument, a DOS path from Z:
  bool ends_in_dot;    // the argument ends in its only dot; otherwise it holds none
  int error;           // 0: a completed run
  int step;
};

void PrintTo(const LongArgumentCase& c, std::ostream* out) {
  *out << c.test_name;
}

class WineLongArgument : public WineTemporaryLog,
                         public ::testing::WithParamInterface<LongArgumentCase> {
 protected:
  // Directories of 99 letters down from the scratch directory, then the
  // log, so that the argument has the case's length. Windows drops the dot
  // at the end of a name: the log lies there without it.
  std::string long_log(const LongArgumentCase& c, std::string& argument) {
    argument = dos("");
    argument.pop_back();  // the separator at its end
    std::string relative;
    std::size_t left = c.length - argument.size() - (c.ends_in_dot ? 1 : 0);
    while (left > 121) {
      relative += std::string(99, 'd') + "/";
      argument += "\\" + std::string(99, 'd');
      left -= 100;
    }
    std::string name = "log" + std::string(left - 4, 'x');
    relative += name;
    argument += "\\" + name + (c.ends_in_dot ? "." : "");
    return relative;
  }
};

// The temporary name is the argument and "$$$" or ".$$$": one longer than
// an open keeps is refused before anything is created, emptied or re-dated
// (a cut name was the log itself for 255 bytes); the log's own name longer
// than that, at the log's open.
TEST_P(WineLongArgument, IsUsedAsTheOpenPreparesIt) {
  const LongArgumentCase& c = GetParam();
  if (dos("").find('.') != std::string::npos || dos("").size() > 120)
    GTEST_SKIP() << "the scratch directory's path holds a dot or is too long: " << dos("");
  std::string argument;
  std::string relative = long_log(c, argument);
  ASSERT_EQ(argument.size(), c.length);
  put_log(relative);
  std::string log_directory = at(relative.substr(0, relative.rfind('/') + 1));
  std::string log_name = relative.substr(relative.rfind('/') + 1);

  ProgramRun run = this->run({argument});
  if (c.error == 0) {
    expect_completed(run, relative);
  } else {
    expect_refused_before_the_pass(run, c.error, c.step, relative);
    EXPECT_EQ(
        directory_entries(dir.path()),
        (std::vector<std::string>{relative.substr(0, relative.find('/')), "in", "quillmar.log"}));
  }
  EXPECT_EQ(directory_entries(log_directory), (std::vector<std::string>{log_name}));
}

INSTANTIATE_TEST_SUITE_P(
    Wine, WineLongArgument,
    ::testing::Values(LongArgumentCase{"NoDot251Bytes", kLongestName - 4, false, 0, 0},
                      LongArgumentCase{"NoDot252Bytes", kLongestName - 3, false, 64, 4},
                      LongArgumentCase{"NoDot254Bytes", kLongestName - 1, false, 64, 4},
                      LongArgumentCase{"NoDot255Bytes", kLongestName, false, 64, 4},
                      LongArgumentCase{"EndingInItsDot252Bytes", kLongestName - 3, true, 0, 0},
                      LongArgumentCase{"EndingInItsDot253Bytes", kLongestName - 2, true, 64, 3},
                      LongArgumentCase{"EndingInItsDot255Bytes", kLongestName, true, 64, 3},
                      LongArgumentCase{"NoDot256Bytes", kLongestName + 1, false, 64, 1}),
    [](const ::testing::TestParamInfo<LongArgumentCase>& info) { return info.param.test_name; });

// What another user, or another program, may have put under the temporary
// name before the run.
enum class Planted {
  hard_link,
  symbolic_link,
  link_to_a_directory,
  link_to_nothing,
  directory,
  file_open_elsewhere,
};

struct PlantedCase {
  const char* test_name;
  Planted planted;
  const char* argument;  // the log's name
  int error;
  int step;
};

void PrintTo(const PlantedCase& c, std::ostream* out) {
  *out << c.test_name;
}

class WinePlantedUnderTheTemporaryName : public WineTemporaryLog,
                                         public ::testing::WithParamInterface<PlantedCase> {};

// Refused before any file is re-dated; nothing is followed, emptied or
// removed, another user's precious.txt least of all.
TEST_P(WinePlantedUnderTheTemporaryName, IsRefusedAndLeftAlone) {
  const PlantedCase& c = GetParam();
  put_log(c.argument);
  put("precious.txt", "another user's\r\n");
  std::string planted = at("bink.$$$");
  std::unique_ptr<HeldFile> holder;
  switch (c.planted) {
    case Planted::hard_link:
      ASSERT_EQ(link(at("precious.txt").c_str(), planted.c_str()), 0);
      break;
    case Planted::symbolic_link:
      ASSERT_EQ(symlink("precious.txt", planted.c_str()), 0);
      break;
    case Planted::link_to_a_directory:
      ASSERT_EQ(symlink("in", planted.c_str()), 0);
      break;
    case Planted::link_to_nothing:
      ASSERT_EQ(symlink("nowhere.txt", planted.c_str()), 0);
      break;
    case Planted::directory:
      make_directory(planted);
      break;
    case Planted::file_open_elsewhere:
      put("bink.$$$", "an editor has this open\r\n");
      holder = std::make_unique<HeldFile>(planted, "rwd");
      ASSERT_EQ(holder->said(), "held");
      break;
  }
  std::vector<std::string> entries = directory_entries(dir.path());
  std::string target = link_target(planted);
  std::string bytes = file_exists(planted) && !std::filesystem::is_directory(planted) &&
                              c.planted != Planted::link_to_nothing
                          ? read_file(planted)
                          : "";

  ProgramRun run = this->run({c.argument});
  expect_refused_before_the_pass(run, c.error, c.step, c.argument);
  EXPECT_EQ(get("precious.txt"), "another user's\r\n");
  EXPECT_EQ(directory_entries(dir.path()), entries);
  EXPECT_EQ(link_target(planted), target);
  if (!bytes.empty()) {
    EXPECT_EQ(read_file(planted), bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Wine, WinePlantedUnderTheTemporaryName,
    ::testing::Values(
        PlantedCase{"HardLinkToAnotherFile", Planted::hard_link, "bink.log", 75, 3},
        PlantedCase{"SymbolicLinkToAnotherFile", Planted::symbolic_link, "bink.log", 75, 3},
        PlantedCase{"SymbolicLinkToADirectory", Planted::link_to_a_directory, "bink.log", 75, 3},
        PlantedCase{"SymbolicLinkToNothing", Planted::link_to_nothing, "bink.log", 75, 3},
        PlantedCase{"Directory", Planted::directory, "bink.log", 75, 3},
        PlantedCase{"HardLinkPlainForm", Planted::hard_link, "bink", 75, 4},
        // Opened by another program, which QUILLMAR would write under.
        PlantedCase{"FileThatAnotherProgramHasOpen", Planted::file_open_elsewhere, "bink.log", 51,
                    3},
        PlantedCase{"FileThatAnotherProgramHasOpenPlainForm", Planted::file_open_elsewhere, "bink",
                    51, 4}),
    [](const ::testing::TestParamInfo<PlantedCase>& info) { return info.param.test_name; });

class WineLeftByAStoppedRun : public WineTemporaryLog,
                              public ::testing::WithParamInterface<std::string> {};

// A file that a stopped run left, with whatever attributes someone gave it
// since, is removed and never written: the log is a new file of ordinary
// attributes, and a program that kept the old file open neither sees the new
// log through it nor writes into the log.
TEST_P(WineLeftByAStoppedRun, IsRemovedAndTheCopyIsANewFile) {
  const std::string& attributes = GetParam();
  put_log("bink.log");
  put("bink.$$$", "an old temporary log\r\n");
  for (char attribute : attributes) {
    Attributes given = give_dos_attribute(at("bink.$$$"), attribute);
    ASSERT_NE(given.letters.find(attribute), std::string::npos) << given.said;
  }
  int kept = open(at("bink.$$$").c_str(), O_RDWR);
  ASSERT_GE(kept, 0);

  ProgramRun run = this->run();
  expect_completed(run, "bink.log");
  EXPECT_EQ(directory_entries(dir.path()),
            (std::vector<std::string>{"bink.log", "in", "quillmar.log"}));
  Attributes now = dos_attributes(at("bink.log"));
  EXPECT_NE(now.letters.find('A'), std::string::npos) << now.said;  // attrib lists the log
  for (char attribute : {'H', 'S', 'R'})
    EXPECT_EQ(now.letters.find(attribute), std::string::npos) << attribute << ": " << now.said;
  char seen[64] = {};
  EXPECT_EQ(std::string(seen, static_cast<std::size_t>(pread(kept, seen, sizeof seen, 0))),
            "an old temporary log\r\n");
  std::string planted = "+ 22 Dec 13:00:03 BINK Received-ZMod C:\\CHOSEN.TXT\r\n";
  EXPECT_EQ(pwrite(kept, planted.data(), planted.size(), 0), static_cast<ssize_t>(planted.size()));
  close(kept);
  EXPECT_EQ(get("bink.log"), lines({marked_line(log[0]), log[1]}));
}

INSTANTIATE_TEST_SUITE_P(Wine, WineLeftByAStoppedRun, ::testing::Values("", "H", "S", "HS"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param.empty() ? std::string("NoAttribute")
                                                     : "Attributes" + info.param;
                         });

struct HeldLogCase {
  const char* test_name;
  const char* access;    // what the other program holds the log open for, as in hold.cc
  const char* share;     // and the share mode it holds it with
  const char* argument;  // the log's name
  int step;
};

void PrintTo(const HeldLogCase& c, std::ostream* out) {
  *out << c.test_name;
}

class WineLogHeldOpen : public WineTemporaryLog,
                        public ::testing::WithParamInterface<HeldLogCase> {};

// A program that holds the log open for writing is seen by the look once the
// copy is held, which asks for the log with writing denied to everyone else:
// 51 at 3 or 4, before anything is re-dated or journaled, the copy left
// empty. A program that only reads it passes that look and the last one,
// and Windows then renames over no file that another program has open,
// saying "access denied": 51 at 34 or 35, with the complete copy left under
// the temporary name. Either way the log stays as it is.
TEST_P(WineLogHeldOpen, StopsTheRunAndLeavesTheLog) {
  const HeldLogCase& c = GetParam();
  put_log(c.argument);
  HeldFile holder(at(c.argument), c.share, false, c.access);
  ASSERT_EQ(holder.said(), "held");

  ProgramRun run = this->run({c.argument});
  bool early = c.step <= 4;
  EXPECT_EQ(run.status, 51);
  EXPECT_EQ(without_reason(run.errors), windows_report(51, c.step));
  EXPECT_EQ(get(c.argument), lines(log));
  EXPECT_EQ(redated("in/a.txt"), !early);
  EXPECT_EQ(get("quillmar.log"), journal + (early ? "" : lines({marked_line(log[0])})));
  EXPECT_EQ(get("BINK.$$$"), early ? "" : lines({marked_line(log[0]), log[1]}));
}

INSTANTIATE_TEST_SUITE_P(
    Wine, WineLogHeldOpen,
    ::testing::Values(HeldLogCase{"WriterSharingReadingAndWriting", "rw", "rw", "bink.log", 3},
                      HeldLogCase{"WriterSharingEverything", "rw", "rwd", "bink.log", 3},
                      HeldLogCase{"WriterSharingReadingOnly", "rw", "r", "bink.log", 3},
                      HeldLogCase{"AppenderSharingReadingAndWriting", "a", "rw", "bink.log", 3},
                      HeldLogCase{"WriterPlainForm", "rw", "rw", "bink", 4},
                      HeldLogCase{"ReaderSharingEverything", "r", "rwd", "bink.log", 34},
                      HeldLogCase{"ReaderSharingReadingOnly", "r", "r", "bink.log", 34},
                      HeldLogCase{"ReaderPlainForm", "r", "rw", "bink", 35},
                      // Neither takes part in share modes, yet Windows renames over neither.
                      HeldLogCase{"HolderOfItsAttributes", "attributes", "rwd", "bink.log", 34},
                      HeldLogCase{"MappedReadOnlyView", "view", "rwd", "bink.log", 34}),
    [](const ::testing::TestParamInfo<HeldLogCase>& info) { return info.param.test_name; });

struct LinkedLogCase {
  const char* test_name;
  const char* target;  // where the link bink.log points, from the scratch directory
};

void PrintTo(const LinkedLogCase& c, std::ostream* out) {
  *out << c.test_name;
}

class WineLinkedLog : public WineTemporaryLog,
                      public ::testing::WithParamInterface<LinkedLogCase> {};

// A symbolic link to the log stays a link: the copy replaces the file it
// leads to (the final path of the log's handle), which then holds the new
// log, so that the next run does not work on a stale copy.
TEST_P(WineLinkedLog, StaysALinkAndItsTargetIsReplaced) {
  const LinkedLogCase& c = GetParam();
  put_log(c.target);
  ASSERT_EQ(symlink(c.target, at("bink.log").c_str()), 0);

  ProgramRun run = this->run({"bink.log"});
  expect_completed(run, c.target);
  EXPECT_EQ(link_target(at("bink.log")), c.target) << "the link is gone";
  EXPECT_FALSE(exists("BINK.$$$"));
}

INSTANTIATE_TEST_SUITE_P(Wine, WineLinkedLog,
                         ::testing::Values(LinkedLogCase{"InTheSameDirectory", "real.log"},
                                           LinkedLogCase{"InAnotherDirectory", "logs/binkley.log"}),
                         [](const ::testing::TestParamInfo<LinkedLogCase>& info) {
                           return info.param.test_name;
                         });

// The file a link leads to must lie on the temporary log's file system, as
// the log itself must: 74 at step 5, before anything is re-dated. The
// shared memory file system stands for another volume.
TEST_F(WineTemporaryLog, ALinkToALogOnAnotherFileSystemGives74) {
  char made[] = "/dev/shm/quillmar-link-XXXXXX";
  if (!mkdtemp(made)) GTEST_SKIP() << "no /dev/shm to hold a log on another file system";
  struct stat there {};
  struct stat here {};
  if (stat(made, &there) != 0 || stat(dir.path().c_str(), &here) != 0 ||
      there.st_dev == here.st_dev) {
    std::filesystem::remove_all(made);
    GTEST_SKIP() << "/dev/shm lies on the scratch directory's file system";
  }
  std::string target = std::string(made) + "/binkley.log";
  put("in/a.txt", "aaa");
  log = {received_line("in\\a.txt")};
  write_file(target, lines(log));
  put("quillmar.log", journal);
  ASSERT_EQ(symlink(target.c_str(), at("bink.log").c_str()), 0);

  ProgramRun run = this->run({"bink.log"});
  std::string after = read_file(target);
  std::filesystem::remove_all(made);
  EXPECT_EQ(run.status, 74);
  EXPECT_EQ(without_reason(run.errors), windows_report(74, 5));
  EXPECT_EQ(after, lines(log));
  EXPECT_EQ(link_target(at("bink.log")), target);
  EXPECT_FALSE(redated("in/a.txt"));
}

// Opens of the temporary name in a run on "bink.log": whether it is the log,
// what lies there, the copy's creation, then the check that the name still
// gives the copy, which the replace makes while the last look holds the log.
// Held at the last, the run holds both its copy and the log.
void hold_at_the_last_look(PausedRun& run) {
  constexpr int kInTheLastLook = 4;
  for (int open = 1; open <= kInTheLastLook; ++open) {
    ASSERT_NE(run.next_pause(), "") << "the run ended before open " << open;
    if (open < kInTheLastLook) run.go_on();
  }
}

// A mailer that rotates its log (renames it away, starts a new one with a
// line, closes it) while the last look holds the log would lose that line
// when the copy is renamed over the new log. The last look shares reading
// only, so the rename is refused and the mailer keeps its log to try again.
TEST_F(WineTemporaryLog, TheLastLookKeepsTheLogFromBeingRenamedAway) {
  put_log("bink.log");
  PausedRun run(dir.path(), "BINK.$$$", {"bink.log"});
  ASSERT_NO_FATAL_FAILURE(hold_at_the_last_look(run));
  run_wine_tool({wine_tool("cmd"), "/c", "ren", dos("bink.log"), "bink.old"});
  bool rotated = exists("bink.old");
  if (rotated) put("bink.log", lines({"+ 22 Dec 13:00:03 BINK a new log"}));
  run.go_on();
  ProgramRun done = run.finish();

  EXPECT_FALSE(rotated) << "the log was renamed away while the last look held it";
  expect_completed(done, "bink.log");
}

// Two logs whose temporary names are the same ("bink.log" and "bink"): the
// run that comes second finds the first one's copy held, and stops before
// it re-dates anything; the first completes.
TEST_F(WineTemporaryLog, TheSecondOfTwoRunsStopsWhileTheFirstHoldsTheTemporaryLog) {
  put_log("bink.log");
  put("in/b.txt", "bbb");
  std::string second_log = lines({received_line("in\\b.txt")});
  put("bink", second_log);
  PausedRun first(dir.path(), "BINK.$$$", {"bink.log"});
  ASSERT_NO_FATAL_FAILURE(hold_at_the_last_look(first));

  ProgramRun second = run({"bink"});
  first.go_on();
  EXPECT_EQ(second.status, 51);
  EXPECT_EQ(without_reason(second.errors), windows_report(51, 4));
  EXPECT_EQ(get("bink"), second_log);
  EXPECT_FALSE(redated("in/b.txt"));
  expect_completed(first.finish(), "bink.log");
  EXPECT_EQ(directory_entries(dir.path()),
            (std::vector<std::string>{"bink", "bink.log", "in", "quillmar.log"}));
}

// Another program that moves the run's copy away and puts a file of its own
// under the temporary name (wine lets a Linux program do it) has neither
// file replace the log: the rename asks whether the name still gives the
// copy the run holds.
TEST_F(WineTemporaryLog, AFileSwappedInUnderTheTemporaryNameNeverBecomesTheLog) {
  put_log("bink.log");
  PausedRun run(dir.path(), "BINK.$$$", {"bink.log"});
  ASSERT_NO_FATAL_FAILURE(hold_at_the_last_look(run));
  ASSERT_EQ(rename(at("BINK.$$$").c_str(), at("moved").c_str()), 0);
  put("BINK.$$$", "chosen by another program\r\n");
  run.go_on();

  ProgramRun finished = run.finish();
  EXPECT_EQ(finished.status, 51);
  EXPECT_EQ(without_reason(finished.errors), windows_report(51, 34));
  EXPECT_EQ(get("bink.log"), lines(log));
  EXPECT_EQ(get("BINK.$$$"), "chosen by another program\r\n");
}

}  // namespace
}  // namespace quillmar::testing
