// The Windows download: the ZIP file that cpack makes from the Windows
// build, unpacked as a sysop would unpack it, and the program run under wine
// from where it lies.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_log.h"
#include "tests/support/windows_texts.h"
#include "tests/wine/background_program.h"
#include "tests/wine/example_run.h"

namespace quillmar::testing {
namespace {

const std::string kFolder = "quillmar-" QUILLMAR_VERSION "-win64";

// A carriage return before every line feed, and after none.
bool has_cr_lf_line_ends_only(const std::string& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    bool carriage_return = text[at] == '\r';
    bool line_feed = text[at] == '\n';
    if (line_feed && (at == 0 || text[at - 1] != '\r')) return false;
    if (carriage_return && (at + 1 == text.size() || text[at + 1] != '\n')) return false;
  }
  return true;
}

std::string with_cr_lf(const std::string& text) {
  std::string converted;
  for (char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return converted;
}

// Makes the ZIP file into one scratch directory and unpacks it into another.
class WineDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    Finished made =
        run_command({QUILLMAR_CPACK, "-G", "ZIP", "--config",
                     QUILLMAR_WINDOWS_BUILD "/CPackConfig.cmake", "-B", made_in.path()});
    ASSERT_EQ(made.status, 0) << made.output;
    std::string zip = made_in / (kFolder + ".zip");
    ASSERT_TRUE(file_exists(zip)) << made.output;
    Finished unpacked = run_command({QUILLMAR_CMAKE, "-E", "chdir", unpacked_in.path(),
                                     QUILLMAR_CMAKE, "-E", "tar", "xf", zip});
    ASSERT_EQ(unpacked.status, 0) << unpacked.output;
  }

  std::string unpacked(const std::string& name) const {
    return unpacked_in / (kFolder + "/" + name);
  }

  ScratchDirectory made_in;
  ScratchDirectory unpacked_in;
  ScratchDirectory example;
};

TEST_F(WineDownload, HoldsTheProgramAndItsTextsAndRunsOnTheExample) {
  ASSERT_EQ(directory_entries(unpacked_in.path()), std::vector<std::string>{kFolder});
  EXPECT_EQ(
      directory_entries(unpacked("")),
      (std::vector<std::string>{"LICENSE.TXT", "QUILLMAR.TXT", "README.TXT", "quillmar.exe"}));
  EXPECT_EQ(read_file(unpacked("quillmar.exe")).substr(0, 2), "MZ");
  for (auto [text, source] : {std::pair{"README.TXT", "docs/windows/README.TXT"},
                              {"QUILLMAR.TXT", "docs/windows/QUILLMAR.TXT"},
                              {"LICENSE.TXT", "LICENSE"}})
    EXPECT_EQ(read_file(unpacked(text)),
              with_cr_lf(read_file(std::string(QUILLMAR_SOURCE_DIR "/") + source)))
        << text;
  // The README and the manual as a Windows sysop reads them in Notepad or
  // with TYPE: plain ASCII, short lines, nothing of POSIX systems alone.
  for (const char* text : {"README.TXT", "QUILLMAR.TXT"})
    EXPECT_EQ(listed_findings(windows_text_findings(read_file(unpacked(text)))), "(none)") << text;
  for (const char* text : {"README.TXT", "LICENSE.TXT", "QUILLMAR.TXT"})
    EXPECT_TRUE(has_cr_lf_line_ends_only(read_file(unpacked(text)))) << text;

  copy_example(example.path());
  ExampleRun expected = example_after_one_run(read_file(example / "binkley.log"),
                                              read_file(example / "quillmar.log"));
  ProgramRun run = BackgroundProgram(example.path(),
                                     {"env", "WINEPREFIX=" QUILLMAR_WINE_PREFIX, "WINEDEBUG=-all",
                                      QUILLMAR_WINE, unpacked("quillmar.exe"), "binkley.log"})
                       .finish();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(read_file(example / "binkley.log"), expected.log);
  EXPECT_EQ(read_file(example / "quillmar.log"), expected.journal);
  EXPECT_GT(modification_time(example / "inbound/nodediff.a52"), ScratchLogTest::kOldDate);
  EXPECT_EQ(read_file(example / "inbound/BLOCKS.GIF"), "");
}

}  // namespace
}  // namespace quillmar::testing
