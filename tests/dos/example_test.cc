// The bundled example on DOS gives what the Linux build gives, and a second
// run changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include "tests/dos/dos_test.h"
#include "tests/support/files.h"
#include "tests/support/run_command.h"

namespace quillmar::testing {
namespace {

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
  Finished finished = run_command(
      {"sh", "-c", "cd \"$0\" && exec \"$1\" binkley.log", on_linux / "example", QUILLMAR_BINARY});
  ASSERT_EQ(finished.status, 0);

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
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dos.c()))
    if (entry.is_regular_file()) set_old_date(entry.path());
  auto before = snapshot(dos.c());

  int second = dos.run_quillmar(" BINKLEY.LOG");
  dos.start();
  EXPECT_EQ(dos.screen(second).status, 0);
  EXPECT_EQ(snapshot(dos.c()), before);
  for (const auto& [name, was_renewed] : renewed(dos.c()))
    EXPECT_FALSE(was_renewed) << name << " was re-dated again";
}

// The program's memory is the one segment of the .COM: what a re-dating
// takes must be given back, however many files a log names.
TEST_F(DosExample, AThousandReceivedFilesAreReDatedInOneRun) {
  make_directory(dos.c("INBOUND"));
  std::string log, journal;
  for (int number = 0; number < 1000; ++number) {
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
  EXPECT_TRUE(read_file(any_case(dos.c(), "BINKLEY.LOG")) == journal);
}

}  // namespace
}  // namespace quillmar::testing
