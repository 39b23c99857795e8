// The bundled example on DOS gives what the Linux build gives, and a second
// run changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/dos/dos_test.h"
#include "tests/support/files.h"
#include "tests/support/run_command.h"

namespace quillmar::testing {
namespace {

// Lays out the same files for DOS and for Linux, runs the program on both and compares exit
// status, log, journal and which files got a new date. Files whose dates matter get an old one
// first, because renewed() recognises a re-dated file only by its later time. On the DOS side the
// order is fixed: lay out the files, register the run, call start(), then read the screen and the
// files. The test of a thousand files builds its expected text itself and needs no Linux run.
const std::string kExample = std::string(QUILLMAR_SOURCE_DIR) + "/examples";

// The example's files in `folder`, each with the old date.
void lay_out_example(const std::string& folder) {
  std::filesystem::copy(kExample, folder, std::filesystem::copy_options::recursive);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) set_old_date(entry.path());
}

std::string capitals(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The names under `folder`, in capitals, and whether the run renewed the
// date of each.
std::map<std::string, bool> renewed(const std::string& folder) {
  // Keys are relative paths in capitals, so a lower-case name on Linux and the same name in
  // capitals from DOS compare equal. Comparing two of these maps therefore also compares which
  // files exist, not only their dates. A file is renewed when its time is past 1,031,536,000, that
  // is 1,000,000,000 plus 365 days of 86,400 seconds.
  std::map<std::string, bool> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      names[capitals(std::filesystem::relative(entry.path(), folder))] =
          modification_time(entry.path()) > 1000000000 + 86400 * 365;
  return names;
}

using DosExample = DosTest;

TEST_F(DosExample, GivesTheLogAndJournalTheLinuxBuildGives) {
  ScratchDirectory on_linux;
  lay_out_example(on_linux / "example");
  // The folder and the binary reach the shell as $0 and $1, so their paths need no quoting inside
  // the script. The cd makes the relative names in the log resolve in the folder, and exec leaves
  // the program's own exit status as the shell's.
  Finished finished = run_command(
      {"sh", "-c", "cd \"$0\" && exec \"$1\" binkley.log", on_linux / "example", QUILLMAR_BINARY});
  ASSERT_EQ(finished.status, 0);

  // remove() takes only an empty directory and throws on a full one, so it has to come before the
  // layout; the recursive copy then creates the directory again.
  std::filesystem::remove(dos.c());
  lay_out_example(dos.c());
  int run = dos.run_quillmar(" BINKLEY.LOG");
  dos.start();
  DosScreen screen = dos.screen(run);
  EXPECT_EQ(screen.status, 0);
  EXPECT_EQ(screen.lines[0], "");  // nothing shown
  EXPECT_EQ(read_file(any_case(dos.c(), "BINKLEY.LOG")),
            read_file(on_linux / "example/binkley.log"));
  EXPECT_EQ(read_file(any_case(dos.c(), "QUILLMAR.LOG")),
            read_file(on_linux / "example/quillmar.log"));
  EXPECT_FALSE(file_exists(any_case(dos.c(), "BINKLEY.$$$")));
  EXPECT_EQ(renewed(dos.c()), renewed(on_linux / "example"));
}

TEST_F(DosExample, ASecondRunChangesNothing) {
  std::filesystem::remove(dos.c());
  lay_out_example(dos.c());
  int first = dos.run_quillmar(" BINKLEY.LOG");
  dos.start();
  ASSERT_EQ(dos.screen(first).status, 0);
  // The first run has renewed dates of its own. Setting them all back leaves any new date found at
  // the end to the second run alone.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dos.c()))
    if (entry.is_regular_file()) set_old_date(entry.path());
  auto before = snapshot(dos.c());

  int second = dos.run_quillmar(" BINKLEY.LOG");
  dos.start();
  EXPECT_EQ(dos.screen(second).status, 0);
  EXPECT_EQ(snapshot(dos.c()), before);
  // This covers the log and the journal as well as the received files: with every received line
  // already marked, none of them may be written again.
  for (const auto& [name, was_renewed] : renewed(dos.c()))
    EXPECT_FALSE(was_renewed) << name << " was re-dated again";
}

// Logs the reading rules decide, each on DOS and on Linux: the same exit
// status, log and journal, byte for byte.
struct LogCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  std::string log;
};

// Has to stand in the namespace of LogCase, where GoogleTest finds it by argument-dependent
// lookup; otherwise a failure would print the struct's raw bytes.
void PrintTo(const LogCase& c, std::ostream* out) {
  *out << c.name;
}

// Has no line end, so that each case can add its own or none.
const std::string kReceived = "+ 22 Dec 03:13:40 BINK Received-ZMOD INBOUND\\REPORT.TXT";

// No expected result is listed, since the Linux run supplies it. In "tw\x1ao" the escape ends
// before the "o", which is no hex digit: the bytes are 1Ah, DOS's end-of-file mark, and then "o".
// There the received line comes after the mark, in the next case before it.
std::vector<LogCase> log_cases() {
  return {
      {"AMarkCutsALine", "line one\r\nline tw\x1ao\r\n" + kReceived + "\r\n"},
      {"AMarkAtTheEnd", kReceived + "\r\n\x1a"},
      {"ALongLineIsCopiedWhole", std::string(3000, 'x') + "\r\n" + kReceived + "\r\n"},
      {"NoLineEndAtTheEnd", "first\r\n" + kReceived},
      {"LoneLineEnds", "a\nb\rc\r\n" + kReceived + "\n"},
      {"AControlByteInAReceivedPath", kReceived + "\t\r\n"},
      {"NothingMarked", "+ 22 Dec 03:13:40 BINk Received-ZMOD INBOUND\\REPORT.TXT\r\n"},
  };
}

class DosLikeLinux : public DosTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(DosLikeLinux, GivesTheLogAndJournalTheLinuxBuildGives) {
  auto lay_out = [&](const std::string& folder) {
    make_directory(folder + "/INBOUND");
    write_file(folder + "/INBOUND/REPORT.TXT", "");  // empty: its date by a cut
    // Must follow the write, which would itself give the file a new date.
    set_old_date(folder + "/INBOUND/REPORT.TXT");
    write_file(folder + "/BINKLEY.LOG", GetParam().log);
  };
  ScratchDirectory on_linux;
  lay_out(on_linux.path());
  Finished finished = run_command({"sh", "-c", "cd \"$0\" && exec \"$1\" BINKLEY.LOG 2>/dev/null",
                                   on_linux.path(), QUILLMAR_BINARY});
  lay_out(dos.c());
  int run = dos.run_quillmar(" BINKLEY.LOG");
  dos.start();
  DosScreen screen = dos.screen(run);
  // The status is compared with Linux's rather than with 0, so a log that both builds refuse alike
  // also passes.
  EXPECT_EQ(screen.status, finished.status) << screen.lines[1];
  EXPECT_EQ(read_file(any_case(dos.c(), "BINKLEY.LOG")), read_file(on_linux / "BINKLEY.LOG"));
  EXPECT_EQ(read_file(any_case(dos.c(), "QUILLMAR.LOG")),
            read_file(any_case(on_linux.path(), "QUILLMAR.LOG")));
  EXPECT_EQ(renewed(dos.c()), renewed(on_linux.path()));
  EXPECT_EQ(file_exists(dos.c("BINKLEY.$$$")), file_exists(on_linux / "BINKLEY.$$$"));
}

INSTANTIATE_TEST_SUITE_P(Logs, DosLikeLinux, ::testing::ValuesIn(log_cases()),
                         [](const ::testing::TestParamInfo<LogCase>& info) {
                           return std::string(info.param.name);
                         });

// The program's memory is the one segment of the .COM: what a re-dating
// takes must be given back, however many files a log names.
TEST_F(DosExample, AThousandReceivedFilesAreReDatedInOneRun) {
  make_directory(dos.c("INBOUND"));
  std::string log, journal;
  for (int number = 0; number < 1000; ++number) {
    // Starting at 1000 keeps every number at four digits, F1000.ZIP to F1999.ZIP, so each name
    // fits DOS's 8.3 form. Each log line is then 56 bytes long and the whole log 56,000, close to
    // the 65,536 of one segment.
    std::string name = "INBOUND\\F" + std::to_string(1000 + number) + ".ZIP";
    write_file(dos.c("INBOUND/F" + std::to_string(1000 + number) + ".ZIP"), "PK");
    log += "+ 22 Dec 03:13:40 BINK Received-ZMOD " + name + "\r\n";
    journal += "+ 22 Dec 03:13:40 BINk Received-ZMOD " + name + "\r\n";
  }
  write_file(dos.c("BINKLEY.LOG"), log);
  int run = dos.run_quillmar(" BINKLEY.LOG");
  dos.start();
  DosScreen screen = dos.screen(run);
  EXPECT_EQ(screen.status, 0) << screen.lines[1];
  // Compared whole, but not shown whole: a thousand lines.
  std::string journaled = read_file(dos.c("QUILLMAR.LOG"));
  EXPECT_TRUE(journaled == journal)
      << std::count(journaled.begin(), journaled.end(), '\n') << " lines journaled";
  // Every line of the log is a received one, so the rewritten log and the journal must be the same
  // text.
  EXPECT_TRUE(read_file(any_case(dos.c(), "BINKLEY.LOG")) == journal);
}

}  // namespace
}  // namespace quillmar::testing
