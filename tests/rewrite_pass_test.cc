// The pass on the in-memory file system: what each file holds when a request
// fails at each stage, and the checks that keep the log from being lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "driver/program.h"
#include "platform/buffer_sizes.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_display.h"
#include "tests/support/memory_error_output.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/reason_line.h"

namespace quillmar {
namespace {

using testing::without_reason;

const std::string kSession = "+ 22 Dec 13:00:00 BINK Session with 1:234/5\r\n";
const std::string kReport = "+ 22 Dec 13:00:01 BINK Received-ZMod in/report.txt\r\n";
const std::string kBundle = "+ 22 Dec 13:00:02 BINK Received-ZMod in/0a1b2c3d.we5\r\n";
const std::string kNotes = "+ 22 Dec 13:00:03 BINK Received-ZMod in/notes.txt\r\n";
const std::string kLog = kSession + kReport + kBundle + kNotes;

std::string marked(std::string line) {
  line[21] = 'k';
  return line;
}

class RewritePassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.add_directory("in");
    fs.add_file("bink.log", kLog);
    fs.add_file("in/report.txt", "report");
    fs.add_file("in/0a1b2c3d.we5", "bundle");
    fs.add_file("in/notes.txt", "notes");
  }

  int run(const std::string& tail = "bink.log") {
    return run_program(tail, faulty, display, plain);
  }

  // The files as SetUp lays them out, with no fault set and no request made.
  void start_again() {
    fs = MemoryFileSystem();
    faulty = FaultyFileSystem(fs);
    plain = MemoryErrorOutput();
    SetUp();
  }

  std::string bytes(const std::string& path) { return fs.file(path).bytes; }

  MemoryFileSystem fs;
  FaultyFileSystem faulty{fs};
  MemoryDisplay display{80, 25, {25, 1}, false};
  MemoryErrorOutput plain;
};

TEST_F(RewritePassTest, ReplacesTheLogWithTheMarkedCopy) {
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(plain.text(), "");
  EXPECT_EQ(bytes("bink.log"), kSession + marked(kReport) + kBundle + marked(kNotes));
  EXPECT_EQ(bytes("quillmar.log"), marked(kReport) + marked(kNotes));
  EXPECT_FALSE(fs.exists("bink.$$$"));
  EXPECT_EQ(fs.open_handles(), 0);
  EXPECT_EQ(display.times_opened(), 0);  // a completed run never touches the display
  EXPECT_EQ(fs.file("in/0a1b2c3d.we5").stamp, 0u);
  EXPECT_NE(fs.file("in/report.txt").stamp, 0u);
}

TEST_F(RewritePassTest, ASecondRunChangesNothing) {
  run();
  std::string log = bytes("bink.log");
  std::uint64_t report = fs.file("in/report.txt").stamp;
  std::uint64_t notes = fs.file("in/notes.txt").stamp;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(bytes("bink.log"), log);
  EXPECT_EQ(bytes("quillmar.log"), marked(kReport) + marked(kNotes));
  EXPECT_EQ(fs.file("in/report.txt").stamp, report);
  EXPECT_EQ(fs.file("in/notes.txt").stamp, notes);
}

TEST_F(RewritePassTest, ReDatingMakesFourRequestsOfThisFileSystem) {
  fs.add_file("bink.log", kReport);
  run();
  // From the received file's open to its close: open, read, write, close.
  // Its position is the table's own: asking it and setting it back ask
  // nothing of the file system.
  const auto& calls = faulty.calls();
  auto first = std::find(calls.begin(), calls.end(), Call::read_at);
  ASSERT_NE(first, calls.end());
  std::vector<Call> around(first - 1, first + 3);
  EXPECT_EQ(around, (std::vector<Call>{Call::open, Call::read_at, Call::write_at, Call::close}));
  EXPECT_EQ(faulty.count(Call::read_at), 1);
  EXPECT_EQ(faulty.count(Call::write_at), 1);
}

// A write of no byte renews no date: an empty file is stamped instead, at the
// step where a byte would be written back, and a fault there stops the run
// before its line is marked.
TEST_F(RewritePassTest, AnEmptyReceivedFileIsStampedWhereAByteWouldBeWrittenBack) {
  fs.add_file("in/report.txt", "");
  fs.add_file("bink.log", kReport);
  EXPECT_EQ(run(), 0);
  const auto& calls = faulty.calls();
  auto first = std::find(calls.begin(), calls.end(), Call::read_at);
  ASSERT_NE(first, calls.end());
  std::vector<Call> around(first - 1, first + 3);
  EXPECT_EQ(around,
            (std::vector<Call>{Call::open, Call::read_at, Call::stamp_empty_file, Call::close}));
  EXPECT_EQ(faulty.count(Call::write_at), 0);
  EXPECT_NE(fs.file("in/report.txt").stamp, 0u);
  EXPECT_EQ(bytes("in/report.txt"), "");
  EXPECT_EQ(bytes("quillmar.log"), marked(kReport));

  start_again();
  fs.add_file("in/report.txt", "");
  faulty.fail(Call::stamp_empty_file, 1, failed(MediumFailure::write_fault));
  EXPECT_EQ(run(), 72);
  EXPECT_EQ(without_reason(plain.text()), "Error 72  at pgm-ctr: 16 \n");
  EXPECT_EQ(bytes("bink.log"), kLog);
  EXPECT_EQ(bytes("quillmar.log"), "");
  EXPECT_EQ(fs.open_handles(), 0);
}

// Only a marked line or an end-of-file mark needs a new log. Without them the
// log stays the very file it was, even where the copy would differ in its
// line ends; the copy is removed and the journal is still created.
TEST_F(RewritePassTest, ARunThatMarksNothingLeavesTheLogAsItWas) {
  struct Case {
    const char* what;
    std::string log;
    bool replaced;
  } cases[] = {
      {"an empty log", "", false},
      {"no received line", kSession, false},
      {"lines marked by an earlier run", kSession + marked(kReport), false},
      {"a mail bundle alone", kBundle, false},
      {"bare line feeds", "+ 22 Dec 13:00:00 BINK Session\n+ 22 Dec 13:00:09 BINK End\n", false},
      {"a lone carriage return and no last line end", "a\rb", false},
      {"a line longer than the bytes examined", std::string(70000, 'x') + "\r\n", false},
      {"an end-of-file mark", kSession + "\x1a", true},
      {"a marked line", kSession + kReport, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_again();
    fs.add_file("bink.log", c.log);
    fs.add_file("bink.$$$", "left by a run that stopped\r\n");
    MemoryFileSystem::File before = fs.file("bink.log");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(plain.text(), "");
    EXPECT_EQ(fs.file("bink.log").node != before.node, c.replaced);
    if (!c.replaced) {
      EXPECT_EQ(fs.file("bink.log"), before);  // its bytes and its date too
      EXPECT_EQ(faulty.count(Call::exchange) + faulty.count(Call::replace), 0);
    }
    EXPECT_FALSE(fs.exists("bink.$$$"));
    EXPECT_TRUE(fs.exists("quillmar.log"));
    EXPECT_EQ(fs.open_handles(), 0);
  }
}

TEST_F(RewritePassTest, AFailureToRemoveTheUnneededCopyLeavesTheLogAsItWas) {
  fs.add_file("bink.log", kSession);
  faulty.fail(Call::remove, 1, failed(MediumFailure::write_fault));
  EXPECT_EQ(run(), 72);
  EXPECT_EQ(without_reason(plain.text()), "Error 72  at pgm-ctr: 40 \n");
  EXPECT_EQ(bytes("bink.log"), kSession);
  EXPECT_TRUE(fs.exists("bink.$$$"));  // the next run removes it
  EXPECT_EQ(fs.open_handles(), 0);
}

// What is left on disk when a request fails at each stage of the run.
TEST_F(RewritePassTest, LeavesTheFilesAsTheStageOfTheFailureSays) {
  struct Case {
    const char* stage;
    Call call;
    int occurrence;
    Outcome outcome;
    std::string report;
    bool journal_exists;
    std::string journal;
    bool temporary_exists;
    std::string temporary;
    bool report_redated;
  } cases[] = {
      {"log open", Call::open, 1, refused(Refusal::file_not_found), "Error 53  at pgm-ctr: 1 \n",
       false, "", false, "", false},
      {"journal open", Call::open, 2, refused(Refusal::access_denied), "Error 75  at pgm-ctr: 2 \n",
       false, "", false, "", false},
      {"temporary log open", Call::open, 3, failed(MediumFailure::write_protected),
       "Error 70  at pgm-ctr: 3 \n", true, "", false, "", false},
      // the second received file's open: the first is re-dated and journaled
      {"the pass", Call::open, 5, refused(Refusal::too_many_open_files),
       "Error 67  at pgm-ctr: 12 \n", true, marked(kReport), true,
       kSession + marked(kReport) + kBundle, true},
      {"flushing the temporary log", Call::flush, 1, failed(MediumFailure::write_fault),
       "Error 72  at pgm-ctr: 29 \n", true, marked(kReport) + marked(kNotes), true,
       kSession + marked(kReport) + kBundle + marked(kNotes), true},
      {"checking the delete", Call::check_removable, 1, refused(Refusal::access_denied),
       "Error 75  at pgm-ctr: 32 \n", true, marked(kReport) + marked(kNotes), true,
       kSession + marked(kReport) + kBundle + marked(kNotes), true},
      {"renaming", Call::exchange, 1, refused(Refusal::access_denied),
       "Error 75  at pgm-ctr: 34 \n", true, marked(kReport) + marked(kNotes), true,
       kSession + marked(kReport) + kBundle + marked(kNotes), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    TearDown();
    start_again();
    faulty.fail(c.call, c.occurrence, c.outcome);
    EXPECT_EQ(run(), std::stoi(c.report.substr(6)));
    EXPECT_EQ(without_reason(plain.text()), c.report);
    EXPECT_EQ(bytes("bink.log"), kLog);  // the log is never lost
    ASSERT_EQ(fs.exists("quillmar.log"), c.journal_exists);
    if (c.journal_exists) {
      EXPECT_EQ(bytes("quillmar.log"), c.journal);
    }
    ASSERT_EQ(fs.exists("bink.$$$"), c.temporary_exists);
    if (c.temporary_exists) {
      EXPECT_EQ(bytes("bink.$$$"), c.temporary);
    }
    EXPECT_EQ(fs.file("in/report.txt").stamp != 0, c.report_redated);
    EXPECT_EQ(bytes("in/report.txt"), "report");
    EXPECT_EQ(fs.open_handles(), 0);
  }
}

TEST_F(RewritePassTest, WritesTheJournalBeforeTheTemporaryLog) {
  // The journal's write of the first marked line stops short of its line end
  // (the re-dating writes at an offset, no write of this kind): the temporary
  // log, written after the journal, never receives that line.
  faulty.write_short(1, kReport.size() - 2);
  EXPECT_EQ(run(), 61);
  EXPECT_EQ(without_reason(plain.text()), "Error 61  at pgm-ctr: 19 \n");
  EXPECT_EQ(bytes("quillmar.log"), marked(kReport).substr(0, kReport.size() - 2));
  EXPECT_EQ(bytes("bink.$$$"), kSession);
}

// The temporary log's buffer fills at the line end that takes the mark's
// place: its failure is that step's.
TEST_F(RewritePassTest, TheLineEndWhereAMarkCutALineHasAStepOfItsOwn) {
  const std::string cut(buffer_sizes().write_buffer - 1 - kSession.size(), 'c');
  fs.add_file("bink.log", kSession + cut + "\x1a" + kSession);
  faulty.fail(Call::write, 1, failed(MediumFailure::write_fault));
  EXPECT_EQ(run(), 72);
  EXPECT_EQ(without_reason(plain.text()), "Error 72  at pgm-ctr: 39 \n");
}

TEST_F(RewritePassTest, RefusesATemporaryNameThatIsTheLogItself) {
  fs.add_file("old.$$$", kLog);
  EXPECT_EQ(run("old.$$$"), 75);
  EXPECT_EQ(without_reason(plain.text()), "Error 75  at pgm-ctr: 3 \n");
  EXPECT_EQ(bytes("old.$$$"), kLog);
  EXPECT_FALSE(fs.exists("quillmar.log"));  // nothing was created
}

TEST_F(RewritePassTest, RefusesToReplaceALogThatChangedDuringThePass) {
  struct Case {
    const char* change;
    std::function<void(MemoryFileSystem&, FaultyFileSystem&)> make;
    std::string log;  // what the log holds afterwards: never the rewritten copy
  } cases[] = {
      {"a line appended while the pass re-dates a file",
       [](MemoryFileSystem& fs, FaultyFileSystem& faulty) {
         faulty.before(Call::read_at, 1, [&fs] { fs.file("bink.log").bytes += "appended\r\n"; });
       },
       kLog + "appended\r\n"},
      {"a new log under the old name",
       [](MemoryFileSystem& fs, FaultyFileSystem& faulty) {
         faulty.before(Call::check_removable, 1, [&fs] { fs.add_file("bink.log", "new log\r\n"); });
       },
       "new log\r\n"},
      {"opened by another program during the pass",
       [](MemoryFileSystem& fs, FaultyFileSystem& faulty) {
         faulty.before(Call::read_at, 1, [&fs] { fs.file("bink.log").held_elsewhere = true; });
       },
       kLog},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    start_again();
    c.make(fs, faulty);
    EXPECT_EQ(run(), 51);
    EXPECT_EQ(without_reason(plain.text()), "Error 51  at pgm-ctr: 33 \n");
    EXPECT_EQ(bytes("bink.log"), c.log);
    EXPECT_EQ(faulty.count(Call::exchange), 0);
  }
}

TEST_F(RewritePassTest, PutsTheOldLogBackWhenAMailerWroteToItJustBeforeTheSwap) {
  // The line arrives after the last look before the swap.
  faulty.before(Call::exchange, 1, [this] { fs.file("bink.log").bytes += "appended\r\n"; });
  EXPECT_EQ(run(), 51);
  EXPECT_EQ(without_reason(plain.text()), "Error 51  at pgm-ctr: 33 \n");
  EXPECT_EQ(bytes("bink.log"), kLog + "appended\r\n");
  EXPECT_EQ(bytes("bink.$$$"), kSession + marked(kReport) + kBundle + marked(kNotes));
  EXPECT_EQ(faulty.count(Call::exchange), 2);
}

// The swap back changes the directories as the swap did, and is flushed as
// the swap is; a failure of that flush is what the run reports.
TEST_F(RewritePassTest, ThePutBackIsFlushedAndAFailedFlushIsTheReport) {
  faulty.before(Call::exchange, 1, [this] { fs.file("bink.log").bytes += "appended\r\n"; });
  EXPECT_EQ(run(), 51);
  const auto& calls = faulty.calls();
  auto swapped_back = std::find(calls.rbegin(), calls.rend(), Call::exchange);
  EXPECT_EQ(std::count(calls.rbegin(), swapped_back, Call::flush_directory), 2);

  start_again();
  faulty.before(Call::exchange, 1, [this] { fs.file("bink.log").bytes += "appended\r\n"; });
  // The first flush of a directory is the journal's, before the swap.
  faulty.fail(Call::flush_directory, 2, failed(MediumFailure::write_fault));
  EXPECT_EQ(run(), 72);
  EXPECT_EQ(without_reason(plain.text()), "Error 72  at pgm-ctr: 36 \n");
  EXPECT_EQ(bytes("bink.log"), kLog + "appended\r\n");  // put back all the same
  EXPECT_EQ(faulty.count(Call::exchange), 2);
  EXPECT_EQ(fs.open_handles(), 0);
}

TEST_F(RewritePassTest, ReplacesTheLogByARenameWhereTheFileSystemCannotSwap) {
  fs.cannot_swap();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(bytes("bink.log"), kSession + marked(kReport) + kBundle + marked(kNotes));
  EXPECT_EQ(faulty.count(Call::replace), 1);
  EXPECT_FALSE(fs.exists("bink.$$$"));
}

TEST_F(RewritePassTest, ReportsWhatFailsAfterTheSwap) {
  struct Case {
    Call call;
    int occurrence;
    std::string report;
    std::string log;  // the log afterwards
  } cases[] = {
      // the old log could not be put back: it lies under the temporary name
      {Call::exchange, 2, "Error 72  at pgm-ctr: 37 \n",
       kSession + marked(kReport) + kBundle + marked(kNotes)},
      // the new log is in place; the old one stays under the temporary name
      {Call::remove, 1, "Error 72  at pgm-ctr: 38 \n",
       kSession + marked(kReport) + kBundle + marked(kNotes)},
  };
  for (const Case& c : cases) {
    start_again();
    if (c.call == Call::exchange)
      faulty.before(Call::exchange, 1, [this] { fs.file("bink.log").bytes += "appended\r\n"; });
    faulty.fail(c.call, c.occurrence, failed(MediumFailure::write_fault));
    EXPECT_EQ(run(), 72);
    EXPECT_EQ(without_reason(plain.text()), c.report);
    EXPECT_EQ(bytes("bink.log"), c.log);
    EXPECT_TRUE(fs.exists("bink.$$$"));
    EXPECT_EQ(bytes("bink.$$$").substr(0, kLog.size()), kLog);  // nothing of the old log is lost
  }
}

// Names that would make the temporary log or the journal the log itself, or
// another file than the swap asks for, are refused before anything is created.
TEST_F(RewritePassTest, RefusesATemporaryNameOrAJournalThatCouldLoseTheLog) {
  const std::string long_name(kLongestName - 3, 'b');  // plus ".$$$": one byte too many
  struct Case {
    const char* what;
    std::string argument;
    std::string report;
  } cases[] = {
      {"a plain temporary name longer than an open keeps", long_name, "Error 64  at pgm-ctr: 4 \n"},
      {"a dotted one", long_name + ".", "Error 64  at pgm-ctr: 3 \n"},
      {"the journal named as the log", "quillmar.log", "Error 75  at pgm-ctr: 2 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_again();
    fs.add_file(c.argument, kLog);
    EXPECT_EQ(run(c.argument), std::stoi(c.report.substr(6)));
    EXPECT_EQ(without_reason(plain.text()), c.report);
    EXPECT_EQ(bytes(c.argument), kLog);
    EXPECT_EQ(fs.file("in/report.txt").stamp, 0u);
    std::vector<std::string> expected{"bink.log", c.argument, "in/0a1b2c3d.we5", "in/notes.txt",
                                      "in/report.txt"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fs.paths(), expected);
  }
  EXPECT_EQ(run(std::string(kLongestName - 4, 'b')), 53);  // 255 bytes in all: the log is missing
}

TEST_F(RewritePassTest, AFileLeftUnderTheTemporaryNameIsRemovedAndANewOneMade) {
  fs.add_file("bink.$$$", "left by a run that stopped\r\n");
  std::uint64_t left = fs.file("bink.$$$").node;
  fs.file("bink.log").permissions = 0640;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(bytes("bink.log"), kSession + marked(kReport) + kBundle + marked(kNotes));
  EXPECT_NE(fs.file("bink.log").node, left);
  EXPECT_EQ(fs.file("bink.log").permissions, 0640u);
  EXPECT_FALSE(fs.exists("bink.$$$"));
}

// Another run's temporary log, or one this run may not remove, is left as it
// is, and so is everything else: no file is re-dated.
TEST_F(RewritePassTest, ATemporaryNameThatAnotherRunHoldsStopsTheRunBeforeAnyReDating) {
  struct Case {
    const char* what;
    std::function<void(MemoryFileSystem::File&)> make;
    std::string report;
  } cases[] = {
      {"held by another run", [](MemoryFileSystem::File& file) { file.held_by_another_run = true; },
       "Error 51  at pgm-ctr: 3 \n"},
      {"read-only", [](MemoryFileSystem::File& file) { file.read_only = true; },
       "Error 75  at pgm-ctr: 3 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_again();
    fs.add_file("bink.$$$", "another run's copy\r\n");
    c.make(fs.file("bink.$$$"));
    EXPECT_EQ(run(), std::stoi(c.report.substr(6)));
    EXPECT_EQ(without_reason(plain.text()), c.report);
    EXPECT_EQ(bytes("bink.log"), kLog);
    EXPECT_EQ(bytes("bink.$$$"), "another run's copy\r\n");
    EXPECT_EQ(fs.file("in/report.txt").stamp, 0u);
    EXPECT_EQ(bytes("quillmar.log"), "");
  }
}

// Once the run holds its copy, it holds the log: one that another run
// holds, or another program has open, stops it before any re-dating.
TEST_F(RewritePassTest, ALogHeldElsewhereStopsTheRunOnceItsCopyIsHeld) {
  struct Case {
    const char* what;
    std::function<void(MemoryFileSystem::File&)> make;
  } cases[] = {
      {"held by another run", [](MemoryFileSystem::File& log) { log.held_by_another_run = true; }},
      {"open in another program", [](MemoryFileSystem::File& log) { log.held_elsewhere = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_again();
    c.make(fs.file("bink.log"));
    EXPECT_EQ(run(), 51);
    EXPECT_EQ(without_reason(plain.text()), "Error 51  at pgm-ctr: 3 \n");
    EXPECT_EQ(bytes("bink.log"), kLog);
    EXPECT_EQ(bytes("quillmar.log"), "");
    EXPECT_EQ(fs.file("in/report.txt").stamp, 0u);
    EXPECT_EQ(fs.open_handles(), 0);
  }
}

// A second run on the same log, run whole in the moment before each request
// of the first in turn: whichever order they meet in, every received line is
// handled once, and a run that stops stops once its copy is held, before it
// has re-dated or journaled anything.
TEST_F(RewritePassTest, TwoRunsOnOneLogHandleEveryLineOnce) {
  run();
  const std::vector<Call> clean = faulty.calls();
  const std::string rewritten = kSession + marked(kReport) + kBundle + marked(kNotes);
  for (std::size_t point = 0; point < clean.size(); ++point) {
    int occurrence =
        static_cast<int>(std::count(clean.begin(), clean.begin() + point + 1, clean[point]));
    SCOPED_TRACE("the second run before the first's " + std::string(name_of(clean[point])) + " #" +
                 std::to_string(occurrence));
    start_again();
    MemoryDisplay second_display{80, 25, {25, 1}, false};
    MemoryErrorOutput second_plain;
    int second = -1;
    faulty.before(clean[point], occurrence,
                  [&] { second = run_program("bink.log", fs, second_display, second_plain); });
    int first = run();
    ASSERT_NE(second, -1);
    EXPECT_TRUE(first == 0 || second == 0) << first << " and " << second;
    for (const MemoryErrorOutput* stopped : {&plain, &second_plain})
      if (!stopped->text().empty()) {
        EXPECT_EQ(without_reason(stopped->text()), "Error 51  at pgm-ctr: 3 \n");
      }
    EXPECT_EQ(bytes("bink.log"), rewritten);
    EXPECT_EQ(bytes("quillmar.log"), marked(kReport) + marked(kNotes));
    EXPECT_FALSE(fs.exists("bink.$$$") && first == 0 && second == 0);
    EXPECT_EQ(fs.open_handles(), 0);
  }
}

// Before each request by name under the temporary name, the name must still
// give the file the run holds there; another program's file is never swapped
// in as the log, nor removed.
TEST_F(RewritePassTest, ActsUnderTheTemporaryNameOnlyOnTheFileItHolds) {
  const std::string planted = "planted\r\n";
  const std::string rewritten = kSession + marked(kReport) + kBundle + marked(kNotes);
  struct Case {
    const char* what;
    Call call;
    int occurrence;
    std::string report;
    std::string log;  // the log afterwards
  } cases[] = {
      {"before the swap", Call::exchange, 1, "Error 51  at pgm-ctr: 34 \n", kLog},
      {"before the swap back", Call::exchange, 2, "Error 51  at pgm-ctr: 37 \n", rewritten},
      {"before the remove", Call::remove, 1, "Error 51  at pgm-ctr: 38 \n", rewritten},
      {"before the rename where nothing swaps", Call::replace, 1, "Error 51  at pgm-ctr: 34 \n",
       kLog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_again();
    if (c.call == Call::replace) fs.cannot_swap();
    if (c.occurrence == 2)  // a mailer's line makes the run swap back
      faulty.before(Call::exchange, 1, [this] { fs.file("bink.log").bytes += "appended\r\n"; });
    faulty.before(c.call, c.occurrence, [&] { fs.add_file("bink.$$$", planted); });
    EXPECT_EQ(run(), 51);
    EXPECT_EQ(without_reason(plain.text()), c.report);
    EXPECT_EQ(bytes("bink.log"), c.log);
    EXPECT_EQ(bytes("bink.$$$"), planted);
    EXPECT_EQ(fs.open_handles(), 0);
  }
}

// A look at the old log right after the swap that fails cannot tell whether
// a mailer wrote to it: the old log goes back in its place.
TEST_F(RewritePassTest, ALookThatFailsRightAfterTheSwapPutsTheOldLogBack) {
  for (Call call : {Call::length, Call::held_elsewhere}) {
    start_again();
    // The looks before: one at the length, two for another holder (once the
    // copy is held, and before the swap).
    faulty.fail(call, call == Call::length ? 2 : 3, failed(MediumFailure::read_fault));
    EXPECT_EQ(run(), 72);
    EXPECT_EQ(without_reason(plain.text()), "Error 72  at pgm-ctr: 33 \n");
    EXPECT_EQ(bytes("bink.log"), kLog);
    EXPECT_EQ(bytes("bink.$$$"), kSession + marked(kReport) + kBundle + marked(kNotes));
    EXPECT_EQ(faulty.count(Call::exchange), 2);
  }
}

TEST_F(RewritePassTest, WhereNothingSwapsTheCopyStaysOpenUntilItIsTheLog) {
  fs.cannot_swap();
  int open_at_rename = -1;
  faulty.before(Call::replace, 1, [&] { open_at_rename = fs.open_handles(); });
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(open_at_rename, 1);  // the log and the journal are closed, the copy is not
  EXPECT_EQ(fs.open_handles(), 0);
}

TEST_F(RewritePassTest, AReceivedPathOfBlanksAloneIsEmptyBeforeTheFileSystemIsAsked) {
  fs.add_file("bink.log", kReport + "+ 22 Dec 13:00:01 BINK Received-ZMod    \r\n");
  EXPECT_EQ(run(), 64);
  EXPECT_EQ(without_reason(plain.text()), "Error 64  at pgm-ctr: 12 \n");
  EXPECT_EQ(faulty.count(Call::open), 4);  // the log, the journal, the copy, report.txt
}

TEST_F(RewritePassTest, AReceivedLineLongerThanTheBytesExaminedIsANameTooLong) {
  std::string line = "+ 22 Dec 13:00:01 BINK Received-ZMod " + std::string(70000, 'p') + "\r\n";
  fs.add_file("bink.log", kSession + line);
  EXPECT_EQ(run(), 64);
  EXPECT_EQ(without_reason(plain.text()), "Error 64  at pgm-ctr: 12 \n");
  EXPECT_EQ(bytes("bink.$$$"), kSession);  // nothing of that line was written
}

TEST_F(RewritePassTest, AnEmptyReceivedPathStopsWithTheEarlierLinesJournaled) {
  fs.add_file("bink.log", kReport + "+ 22 Dec 13:00:01 BINK Received-ZMo\r\n" + kNotes);
  EXPECT_EQ(run(), 64);
  EXPECT_EQ(without_reason(plain.text()), "Error 64  at pgm-ctr: 12 \n");
  EXPECT_EQ(bytes("quillmar.log"), marked(kReport));
}

TEST_F(RewritePassTest, ALogThatNamesADeviceIsNeverReplaced) {
  EXPECT_EQ(run("NULL:"), 54);
  EXPECT_EQ(without_reason(plain.text()), "Error 54  at pgm-ctr: 6 \n");
  fs.set_keyboard_input(kReport);
  EXPECT_EQ(run("KYBD:"), 54);  // the temporary log KYBD:.$$$ is the keyboard too
}

}  // namespace
}  // namespace quillmar
