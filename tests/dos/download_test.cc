// The DOS download: QUILLMAR.ZIP as cpack makes it from the DOS build,
// unpacked, and the program it holds run in DOSBox.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/usage_screen.h"
#include "tests/dos/dos_test.h"
#include "tests/support/files.h"
#include "tests/support/run_command.h"

namespace quillmar::testing {
namespace {

// Packs the DOS build with cpack, unpacks the archive into a second directory and compares what
// comes out with the built program and the source texts. The texts pass through with_cr_lf first,
// which puts a carriage return before every line feed, so "a\nb" is expected as "a\r\nb". The
// bytes from the archive are also what is written out for the DOS run at the end.
std::string with_cr_lf(const std::string& text) {
  std::string converted;
  for (char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return converted;
}

using DosDownload = DosTest;

TEST_F(DosDownload, HoldsTheProgramAndItsTextsUnderDosNames) {
  ScratchDirectory made_in, unpacked_in;
  Finished made = run_command({QUILLMAR_CPACK, "-G", "ZIP", "--config",
                               QUILLMAR_DOS_BUILD "/CPackConfig.cmake", "-B", made_in.path()});
  ASSERT_EQ(made.status, 0) << made.output;
  ASSERT_TRUE(file_exists(made_in / "QUILLMAR.ZIP")) << made.output;
  // tar unpacks into the current directory, hence the chdir; the archive is opened from there, so
  // its path has to be absolute.
  Finished unpacked = run_command({QUILLMAR_CMAKE, "-E", "chdir", unpacked_in.path(),
                                   QUILLMAR_CMAKE, "-E", "tar", "xf", made_in / "QUILLMAR.ZIP"});
  ASSERT_EQ(unpacked.status, 0) << unpacked.output;

  EXPECT_EQ(directory_entries(unpacked_in.path()),
            (std::vector<std::string>{"LICENSE.TXT", "QUILLMAR.COM", "README.TXT"}));
  EXPECT_EQ(read_file(unpacked_in / "QUILLMAR.COM"), read_file(QUILLMAR_DOS_PROGRAM));
  EXPECT_EQ(read_file(unpacked_in / "README.TXT"),
            with_cr_lf(read_file(QUILLMAR_SOURCE_DIR "/docs/dos/README.TXT")));
  EXPECT_EQ(read_file(unpacked_in / "LICENSE.TXT"),
            with_cr_lf(read_file(QUILLMAR_SOURCE_DIR "/LICENSE")));

  write_file(dos.d("QUILLMAR.COM"), read_file(unpacked_in / "QUILLMAR.COM"));
  int run = dos.run_quillmar("");
  dos.start();
  // Lines are counted from 0, so index 21 is the 22nd line of the screen.
  EXPECT_EQ(dos.screen(run).lines[21], kUsageLines[21]);
}

}  // namespace
}  // namespace quillmar::testing
