// The Windows build's pass on real files, run under wine without a console:
// DOS paths with drive letters and back-slashes, names matched without regard
// to case and created in capitals, the read-only, hidden and system
// attributes, and the command tail as Windows hands it over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "driver/usage_screen.h"
#include "tests/support/files.h"
#include "tests/support/reason_line.h"
#include "tests/support/run_quillmar.h"
#include "tests/support/scratch_log.h"
#include "tests/wine/example_run.h"
#include "tests/wine/support_wine.h"
#include "tests/wine/wine_files.h"

namespace quillmar::testing {
namespace {

std::string usage_text() {
  std::string text;
  for (std::string_view line : kUsageLines) text += std::string(line) + "\r\n";
  return text;
}

TEST_F(WineFiles, ThePassOverTheExampleMarksJournalsRedatesAndCreatesInCapitals) {
  copy_example(dir.path());
  std::vector<std::string> inbound_before = directory_entries(at("inbound"));
  std::vector<std::string> renewed = {"inbound/nodediff.a52", "inbound/patterns.txt",
                                      "inbound/0A1B2C3D.TH2", "inbound/quilts24.zip"};
  std::vector<std::string> left_alone = {"inbound/3c4d5e6f.fr0", "inbound/0a1b2c3d.we5",
                                         "inbound/12ab34cd.pkt", "inbound/5e6f7a8b.mo0",
                                         "inbound/9c8d7e6f.su1", "inbound/stitch.mov",
                                         "inbound/nodediff.a51", "inbound/quilts23.zip"};
  std::vector<std::string> contents;
  for (const std::string& name : renewed) contents.push_back(get(name));
  auto [expected_log, expected_journal] =
      example_after_one_run(get("binkley.log"), get("quillmar.log"));

  ProgramRun first = run({"binkley.log"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.errors, "");
  EXPECT_EQ(get("binkley.log"), expected_log);
  EXPECT_EQ(get("quillmar.log"), expected_journal);  // appended to, not made anew in capitals
  for (std::size_t i = 0; i < renewed.size(); ++i) {
    EXPECT_TRUE(redated(renewed[i])) << renewed[i];
    EXPECT_EQ(get(renewed[i]), contents[i]) << renewed[i];
  }
  for (const std::string& name : left_alone) EXPECT_FALSE(redated(name)) << name;
  EXPECT_EQ(get("inbound/BLOCKS.GIF"), "");
  std::vector<std::string> inbound_after = inbound_before;
  inbound_after.push_back("BLOCKS.GIF");
  std::sort(inbound_after.begin(), inbound_after.end());
  EXPECT_EQ(directory_entries(at("inbound")), inbound_after);
  EXPECT_EQ(directory_entries(dir.path()),
            (std::vector<std::string>{"binkley.log", "inbound", "quillmar.log"}));

  // A second run finds every line marked: it re-dates nothing, adds nothing.
  for (const std::string& name : inbound_after) set_old_date(at("inbound/" + name));
  ProgramRun second = run({"binkley.log"});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(get("binkley.log"), expected_log);
  EXPECT_EQ(get("quillmar.log"), expected_journal);
  for (const std::string& name : inbound_after) EXPECT_FALSE(redated("inbound/" + name)) << name;
}

TEST_F(WineFiles, DosPathsInCapitalsFindLowerCaseFilesAndTheLogKeepsItsName) {
  put("inbound/report.txt", "report\r\n");
  put("inbound/other.txt", "other\r\n");
  put("inbound/0a1b2c3d.we5", "bundle");
  std::vector<std::string> received = {
      received_line(in_capitals(dos("inbound")) + "\\REPORT.TXT"),
      received_line("z:" + in_capitals(at("")) + "inbound/Other.Txt"),
      received_line(dos("inbound") + "\\0a1b2c3d.we5"),
      received_line(dos("inbound") + "\\late.txt"),
  };
  put("binkley.log", lines(received));
  std::string argument = in_capitals(dos("binkley.log"));
  ASSERT_EQ(argument.substr(0, 3), "Z:\\");

  ProgramRun run = this->run({argument});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  std::vector<std::string> marked = {marked_line(received[0]), marked_line(received[1]),
                                     marked_line(received[3])};
  EXPECT_EQ(get("binkley.log"),
            lines({marked[0], marked[1], received[2], marked[2]}));  // the bundle as it was
  EXPECT_EQ(get("QUILLMAR.LOG"), lines(marked));
  EXPECT_EQ(directory_entries(dir.path()),
            (std::vector<std::string>{"QUILLMAR.LOG", "binkley.log", "inbound"}));
  EXPECT_TRUE(redated("inbound/report.txt"));
  EXPECT_EQ(get("inbound/report.txt"), "report\r\n");
  EXPECT_TRUE(redated("inbound/other.txt"));
  EXPECT_EQ(get("inbound/other.txt"), "other\r\n");
  EXPECT_FALSE(redated("inbound/0a1b2c3d.we5"));
  EXPECT_EQ(get("inbound/LATE.TXT"), "");
  EXPECT_EQ(directory_entries(at("inbound")),
            (std::vector<std::string>{"0a1b2c3d.we5", "LATE.TXT", "other.txt", "report.txt"}));
}

// The longest path an open keeps; one byte more is refused (WineFailures).
TEST_F(WineFiles, AReceivedPathOf255BytesIsCreatedInCapitals) {
  make_directory(at("in"));
  std::string path = "in\\" + std::string(252, 'x');
  ASSERT_EQ(path.size(), 255u);
  std::string line = received_line(path);
  put("bink.log", lines({line}));

  ProgramRun run = this->run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(get("bink.log"), lines({marked_line(line)}));
  EXPECT_EQ(directory_entries(at("in")), (std::vector<std::string>{std::string(252, 'X')}));
}

// A file given a DOS attribute, and how far the pass gets.
enum class Reached { before_the_pass, the_second_received_file, the_replace };

struct AttributeCase {
  const char* test_name;
  const char* file;
  char attribute;
  int error;
  int step;
  Reached reached;
  char copy_attribute = 0;  // one that the temporary log, left complete, has from the log
};

void PrintTo(const AttributeCase& c, std::ostream* out) {
  *out << c.test_name;
}

class WineAttributes : public WineFiles, public ::testing::WithParamInterface<AttributeCase> {};

// A log of two received files and a plain line, a journal with a line from an
// earlier run; each case gives one of them (or a file under the temporary
// name) an attribute. None of these runs replaces the log, and the file with
// the attribute keeps its bytes. A temporary log left complete has been given
// the log's attributes, read-only aside.
TEST_P(WineAttributes, StopsTheRunAndLeavesTheLog) {
  const AttributeCase& c = GetParam();
  std::vector<std::string> log = {received_line("in\\a.txt"), received_line("in/b.txt"),
                                  "+ 22 Dec 13:00:02 BINK End of session"};
  std::string old_journal = lines({marked_line(received_line("in/old.txt"))});
  put("in/a.txt", "aaa");
  put("in/b.txt", "bbb");
  put("bink.log", lines(log));
  put("quillmar.log", old_journal);
  if (std::string(c.file) == "bink.$$$") put("bink.$$$", "an old temporary log\r\n");
  std::vector<std::string> entries_before = directory_entries(dir.path());
  std::string bytes_before = get(c.file);
  Attributes given = give_dos_attribute(at(c.file), c.attribute);
  ASSERT_NE(given.letters.find(c.attribute), std::string::npos) << c.file << ": " << given.said;

  ProgramRun run = this->run();
  EXPECT_EQ(run.status, c.error);
  EXPECT_EQ(without_reason(run.errors), windows_report(c.error, c.step));
  EXPECT_EQ(get(c.file), bytes_before);
  EXPECT_EQ(get("bink.log"), lines(log));
  EXPECT_EQ(redated("in/a.txt"), c.reached != Reached::before_the_pass);
  EXPECT_EQ(redated("in/b.txt"), c.reached == Reached::the_replace);
  EXPECT_EQ(get("in/a.txt"), "aaa");
  EXPECT_EQ(get("in/b.txt"), "bbb");
  std::string journal = old_journal;
  if (c.reached != Reached::before_the_pass) journal += lines({marked_line(log[0])});
  if (c.reached == Reached::the_replace) journal += lines({marked_line(log[1])});
  EXPECT_EQ(get("quillmar.log"), journal);
  std::vector<std::string> entries = entries_before;
  if (c.reached != Reached::before_the_pass) entries.push_back("BINK.$$$");
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(directory_entries(dir.path()), entries);
  if (c.reached == Reached::the_replace) {  // the temporary log is complete
    EXPECT_EQ(get("BINK.$$$"), lines({marked_line(log[0]), marked_line(log[1]), log[2]}));
    Attributes copy = dos_attributes(at("BINK.$$$"));
    EXPECT_EQ(copy.letters.find('R'), std::string::npos) << copy.said;
    if (c.copy_attribute) {
      EXPECT_NE(copy.letters.find(c.copy_attribute), std::string::npos) << copy.said;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Wine, WineAttributes,
    ::testing::Values(
        AttributeCase{"ReadOnlyReceivedFile", "in/b.txt", 'R', 75, 12,
                      Reached::the_second_received_file},
        AttributeCase{"ReadOnlyLog", "bink.log", 'R', 75, 32, Reached::the_replace},
        AttributeCase{"ReadOnlyJournal", "quillmar.log", 'R', 75, 2, Reached::before_the_pass},
        AttributeCase{"ReadOnlyTemporaryLog", "bink.$$$", 'R', 75, 3, Reached::before_the_pass},
        AttributeCase{"HiddenLog", "bink.log", 'H', 53, 32, Reached::the_replace, 'H'},
        AttributeCase{"SystemLog", "bink.log", 'S', 53, 32, Reached::the_replace, 'S'}),
    [](const ::testing::TestParamInfo<AttributeCase>& info) { return info.param.test_name; });

// A hidden received file is no obstacle: the open finds it as any other.
// The reason line gives the system's own message for the code a request
// met, on one line: without its line end and closing period.
TEST_F(WineFiles, TheReasonLineGivesTheSystemsMessage) {
  ProgramRun run = this->run({"missing.log"});
  EXPECT_EQ(run.status, 53);
  std::string start = windows_report(53, 1) + "quillmar: missing.log: ";
  ASSERT_TRUE(run.errors.starts_with(start)) << run.errors;
  std::string words = run.errors.substr(start.size());
  ASSERT_TRUE(words.ends_with("\r\n")) << words;
  words.resize(words.size() - 2);
  EXPECT_FALSE(words.empty());
  EXPECT_EQ(words.find_first_of("\r\n"), std::string::npos) << words;
  EXPECT_FALSE(words.ends_with(".")) << words;
  EXPECT_NE(words, "refused by the system");
}

TEST_F(WineFiles, AHiddenReceivedFileIsRedated) {
  put("in/a.txt", "aaa");
  std::string line = received_line("in/a.txt");
  put("bink.log", lines({line}));
  Attributes given = give_dos_attribute(at("in/a.txt"), 'H');
  ASSERT_NE(given.letters.find('H'), std::string::npos) << given.said;

  ProgramRun run = this->run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(redated("in/a.txt"));
  EXPECT_EQ(get("in/a.txt"), "aaa");
  EXPECT_EQ(get("bink.log"), lines({marked_line(line)}));
  EXPECT_NE(dos_attributes(at("in/a.txt")).letters.find('H'), std::string::npos);
}

// An empty received file has no first byte to write back: it is cut to its
// length of none, which renews its date as a write does.
TEST_F(WineFiles, AnEmptyReceivedFileTakesTheCurrentDate) {
  put("in/empty.txt", "");
  std::string line = received_line("in\\empty.txt");
  put("bink.log", lines({line}));

  ProgramRun run = this->run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(redated("in/empty.txt"));
  EXPECT_EQ(get("in/empty.txt"), "");
  EXPECT_EQ(get("bink.log"), lines({marked_line(line)}));
  EXPECT_EQ(get("QUILLMAR.LOG"), lines({marked_line(line)}));
}

// Names that merely begin like a device's are files like any other.
TEST_F(WineFiles, NamesBeginningLikeADevicesAreFiles) {
  std::vector<std::string> names = {"CONSOLE.TXT", "COM10.ZIP", "LPT0.LOG", "NULL.TXT", "AUXI"};
  std::vector<std::string> log;
  for (const std::string& name : names) log.push_back(received_line("in\\" + name));
  make_directory(at("in"));
  put("bink.log", lines(log));

  ProgramRun run = this->run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  std::vector<std::string> marked;
  for (const std::string& line : log) marked.push_back(marked_line(line));
  EXPECT_EQ(get("bink.log"), lines(marked));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(directory_entries(at("in")), names);
}

struct FailureCase {
  const char* test_name;
  std::string argument;  // a name in the scratch directory, or a DOS path as it stands
  std::string received;  // the received path of the log's one line
  int error;
  int step;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.test_name;
}

class WineFailures : public WineFiles, public ::testing::WithParamInterface<FailureCase> {};

// The run stops where the table says, with the log unchanged. A failure at
// the log's open creates nothing at all.
TEST_P(WineFailures, StopWithTheErrorThatWindowsGives) {
  const FailureCase& c = GetParam();
  if (c.argument.starts_with("Q:") || c.received.starts_with("Q:")) {
    if (std::filesystem::exists(std::string(QUILLMAR_WINE_PREFIX) + "/dosdevices/q:"))
      GTEST_SKIP() << "the wine prefix has a drive Q:";
  }
  make_directory(at("in/subdir"));
  std::string line = received_line(filled_in(c.received));
  put("bink.log", lines({line}));
  std::vector<std::string> entries_before = directory_entries(dir.path());

  ProgramRun run = this->run({filled_in(c.argument)});
  EXPECT_EQ(run.status, c.error);
  EXPECT_EQ(without_reason(run.errors), windows_report(c.error, c.step));
  EXPECT_EQ(get("bink.log"), lines({line}));
  EXPECT_EQ(directory_entries(at("in")), (std::vector<std::string>{"subdir"}));
  std::vector<std::string> entries = entries_before;
  if (c.step > 1) {
    entries = {"BINK.$$$", "QUILLMAR.LOG", "bink.log", "in"};
    EXPECT_EQ(get("QUILLMAR.LOG"), "");
  }
  EXPECT_EQ(directory_entries(dir.path()), entries);
}

INSTANTIATE_TEST_SUITE_P(
    Wine, WineFailures,
    ::testing::Values(
        FailureCase{"MissingLog", "missing.log", "in/a.txt", 53, 1},
        FailureCase{"MissingDirectory", "@nodir\\BINK.LOG", "in/a.txt", 76, 1},
        FailureCase{"DriveThatDoesNotExist", "Q:\\X.LOG", "in/a.txt", 53, 1},
        FailureCase{"LogThatIsADirectory", "in", "in/a.txt", 75, 1},
        FailureCase{"ReceivedPathNamesADirectory", "bink.log", "@in\\subdir", 75, 12},
        FailureCase{"ReceivedPathInAMissingDirectory", "bink.log", "in\\nodir\\a.txt", 76, 12},
        FailureCase{"ReceivedPathOnADriveThatDoesNotExist", "bink.log", "Q:\\A.TXT", 53, 12},
        // Windows keeps these names for its devices, in any directory and with
        // any extension: refused as a device, before a byte is read or written.
        FailureCase{"ReceivedPathNamesTheNullDevice", "bink.log", "in\\nul", 5, 13},
        FailureCase{"ReceivedPathNamesTheConsole", "bink.log", "in\\con.zip", 5, 13},
        FailureCase{"ReceivedPathNamesTheNullDeviceWithAnExtension", "bink.log", "NUL.TXT", 5, 13},
        FailureCase{"ReceivedPathNamesASerialPort", "bink.log", "COM1", 5, 13},
        FailureCase{"ReceivedPathNamesTheLastPrinterPort", "bink.log", "@in\\subdir\\Lpt9.log", 5,
                    13},
        FailureCase{"ReceivedPathNamesThePrinter", "bink.log", "in\\subdir\\prn", 5, 13},
        FailureCase{"ReceivedPathNamesTheAuxiliaryPort", "bink.log", "aux .txt", 5, 13},
        FailureCase{"ReceivedPathNamesTheConsoleOutput", "bink.log", "CONOUT$", 5, 13},
        // A longer path than an open keeps is refused, never cut to another name.
        FailureCase{"ReceivedPathOf256Bytes", "bink.log", "in\\" + std::string(253, 'x'), 64, 12},
        FailureCase{"ReceivedPathOf300Bytes", "bink.log", "in\\" + std::string(297, 'x'), 64, 12},
        FailureCase{"ReceivedPathOfBlanksOnly", "bink.log", "   ", 64, 12},
        // A separator at the end names a directory, which a file is not.
        FailureCase{"LogNamedWithASeparatorAtTheEnd", "bink.log\\", "in/a.txt", 76, 1},
        FailureCase{"ReceivedFileNamedWithASeparatorAtTheEnd", "bink.log", "BINK.LOG\\", 76, 12},
        FailureCase{"ReceivedDirectoryNamedWithASeparatorAtTheEnd", "bink.log", "in\\subdir\\", 75,
                    12}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.test_name; });

struct JournalCase {
  const char* test_name;
  std::string argument;  // "@" stands for the scratch directory as a DOS path
  bool linked;           // the argument names bink.log, a hard link to the journal
};

void PrintTo(const JournalCase& c, std::ostream* out) {
  *out << c.test_name;
}

class WineJournalIsTheLog : public WineFiles, public ::testing::WithParamInterface<JournalCase> {};

// Marked lines appended to the log itself would be lost with it, or make it
// grow on every run: the same file, by volume and file index, is refused
// before anything is created or re-dated.
TEST_P(WineJournalIsTheLog, IsRefusedWhenTheJournalIsOpened) {
  const JournalCase& c = GetParam();
  put("in/a.txt", "aaa");
  std::string log = lines({marked_line(received_line("in/old.txt")), received_line("in\\a.txt")});
  put("quillmar.log", log);
  if (c.linked) {
    ASSERT_EQ(link(at("quillmar.log").c_str(), at("bink.log").c_str()), 0);
  }
  std::vector<std::string> entries = directory_entries(dir.path());

  ProgramRun run = this->run({filled_in(c.argument)});
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(run.errors,
            windows_report(75, 2) + "quillmar: quillmar.log: the journal is the log itself\r\n");
  EXPECT_EQ(get("quillmar.log"), log);
  EXPECT_FALSE(redated("in/a.txt"));
  EXPECT_EQ(directory_entries(dir.path()), entries);
}

INSTANTIATE_TEST_SUITE_P(
    Wine, WineJournalIsTheLog,
    ::testing::Values(JournalCase{"ByTheJournalsName", "quillmar.log", false},
                      JournalCase{"InCapitals", "QUILLMAR.LOG", false},
                      JournalCase{"ThroughTheCurrentDirectory", ".\\quillmar.log", false},
                      JournalCase{"ByItsFullDosPath", "@quillmar.log", false},
                      JournalCase{"ThroughAHardLink", "bink.log", true}),
    [](const ::testing::TestParamInfo<JournalCase>& info) { return info.param.test_name; });

struct TailCase {
  const char* test_name;
  std::string tail;  // exactly what follows the program's name on the command line
  int status;
  std::string errors;  // standard error
  bool marked;         // whether the pass ran to its end
};

void PrintTo(const TailCase& c, std::ostream* out) {
  *out << c.test_name;
}

class WineCommandTail : public ScratchLogTest, public ::testing::WithParamInterface<TailCase> {};

// Run without a redirection: standard output is the test's own capture.
TEST_P(WineCommandTail, IsTakenAsItStands) {
  const TailCase& c = GetParam();
  put("in/a.txt", "aaa");
  std::string line = received_line("in/a.txt");
  put("bink.log", lines({line}));
  ScopedVariable tail("QUILLMAR_TAIL", c.tail);

  ProgramRun run = run_quillmar(dir.path(), {});
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(without_reason(run.errors), c.errors);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(get("bink.log"), lines({c.marked ? marked_line(line) : line}));
  EXPECT_EQ(redated("in/a.txt"), c.marked);
  std::vector<std::string> entries = {"bink.log", "in"};
  if (c.marked) entries.insert(entries.begin(), "QUILLMAR.LOG");
  EXPECT_EQ(directory_entries(dir.path()), entries);
}

INSTANTIATE_TEST_SUITE_P(
    Wine, WineCommandTail,
    ::testing::Values(
        TailCase{"NoTail", "", 0, usage_text(), false},
        TailCase{"BlanksOnly", "    ", 0, usage_text(), false},
        TailCase{"NoBlankAfterTheName", "bink.log", 0, "", true},
        TailCase{"LeadingBlanksDropped", "    bink.log", 0, "", true},
        TailCase{"TrailingBlanksIgnoredByWindows", " bink.log   ", 0, "", true},
        TailCase{"LeadingTabBelongsToTheName", "\tbink.log", 51, windows_report(51, 1), false},
        TailCase{"QuotesBelongToTheName", " \"bink.log\"", 51, windows_report(51, 1), false}),
    [](const ::testing::TestParamInfo<TailCase>& info) { return info.param.test_name; });

// Without a console there is no keyboard to read the log from, as there is
// no such unit on a machine without it.
TEST_F(WineFiles, TheKeyboardWithoutAConsoleIsNoUnit) {
  ProgramRun run = this->run({"KYBD:"});
  EXPECT_EQ(run.status, 57);
  EXPECT_EQ(without_reason(run.errors), windows_report(57, 6));
  EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{"QUILLMAR.LOG"});
  EXPECT_EQ(get("QUILLMAR.LOG"), "");
}

// Started with a console that has no window, as Task Scheduler starts it:
// whatever the program says goes to standard error, which the starter
// redirected to a file, not into the invisible console.
TEST_F(WineFiles, AConsoleWithoutAWindowIsNoDisplay) {
  ScopedVariable no_window("QUILLMAR_NO_WINDOW", "1");

  ProgramRun usage = run({});
  EXPECT_EQ(usage.status, 0);
  EXPECT_EQ(usage.errors, usage_text());

  ProgramRun failure = run({"missing.log"});
  EXPECT_EQ(failure.status, 53);
  EXPECT_EQ(without_reason(failure.errors), windows_report(53, 1));
  EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace quillmar::testing
