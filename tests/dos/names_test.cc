// Names as DOS has them: letter case, drive letters, a missing received file
// and the device names.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/dos/dos_test.h"
#include "tests/support/files.h"

namespace quillmar::testing {
namespace {

// A log line that records `path` as received.
std::string received(const std::string& path) {
  return "+ 22 Dec 03:13:40 BINK Received-ZMOD " + path + "\r\n";
}
// The line as a run leaves it in the log and adds it to the journal: the "K" of "BINK" has become
// "k" and the path stands as it was logged, letter case included.
std::string marked(const std::string& path) {
  return "+ 22 Dec 03:13:40 BINk Received-ZMOD " + path + "\r\n";
}

using DosNames = DosTest;

TEST_F(DosNames, AnotherLetterCaseNamesTheSameFiles) {
  make_directory(dos.c("INBOUND"));
  write_file(dos.c("INBOUND/REPORT.TXT"), "report");
  set_old_date(dos.c("INBOUND/REPORT.TXT"));
  write_file(dos.c("BINKLEY.LOG"), received("inbound\\report.txt"));
  // The blank in front belongs to the tail, as it does when the command shell passes on what
  // follows a program's name.
  int run = dos.run_quillmar(" binkley.log");
  dos.start();
  DosScreen screen = dos.screen(run);
  EXPECT_EQ(screen.status, 0) << screen.lines[1];
  EXPECT_EQ(read_file(any_case(dos.c(), "BINKLEY.LOG")), marked("inbound\\report.txt"));
  EXPECT_EQ(read_file(any_case(dos.c(), "QUILLMAR.LOG")), marked("inbound\\report.txt"));
  // The file is not empty, so this shows that the re-dating left its contents alone.
  EXPECT_EQ(read_file(dos.c("INBOUND/REPORT.TXT")), "report");
  // Shows a re-dating only because set_old_date has put the file's time below this bound
  // beforehand.
  EXPECT_GT(modification_time(dos.c("INBOUND/REPORT.TXT")), 978307200);
  // The full listing rules out a second file or directory made under the lower-case spelling, and
  // a temporary copy left behind.
  EXPECT_EQ(directory_entries(dos.c()),
            (std::vector<std::string>{"BINKLEY.LOG", "INBOUND", "QUILLMAR.LOG"}));
}

TEST_F(DosNames, ADriveLetterNamesThatDrive) {
  // mount() returns the host's folder for the drive: the test reaches the files through it, while
  // the program sees them as E:.
  std::string e = dos.mount('E');
  make_directory(e + "/LOGS");
  make_directory(e + "/INBOUND");
  write_file(e + "/INBOUND/NODEDIFF.A52", "nodelist");
  set_old_date(e + "/INBOUND/NODEDIFF.A52");
  write_file(e + "/LOGS/BINKLEY.LOG", received("E:\\INBOUND\\NODEDIFF.A52"));
  int run = dos.run_quillmar(" E:\\LOGS\\BINKLEY.LOG");
  dos.start();
  EXPECT_EQ(dos.screen(run).status, 0) << dos.screen(run).lines[1];
  EXPECT_EQ(read_file(e + "/LOGS/BINKLEY.LOG"), marked("E:\\INBOUND\\NODEDIFF.A52"));
  EXPECT_GT(modification_time(e + "/INBOUND/NODEDIFF.A52"), 978307200);
  // The journal lies in the current directory, on C:.
  EXPECT_EQ(read_file(dos.c("QUILLMAR.LOG")), marked("E:\\INBOUND\\NODEDIFF.A52"));
  // Neither the journal nor the temporary copy may remain beside the log.
  EXPECT_EQ(directory_entries(e + "/LOGS"), std::vector<std::string>{"BINKLEY.LOG"});
}

TEST_F(DosNames, AMissingReceivedFileIsCreatedEmpty) {
  make_directory(dos.c("INBOUND"));
  // Only the directory exists. It has to, for a received path in a missing directory is refused
  // with error 76 instead.
  write_file(dos.c("BINKLEY.LOG"), received("INBOUND\\BLOCKS.GIF"));
  int run = dos.run_quillmar(" BINKLEY.LOG");
  dos.start();
  EXPECT_EQ(dos.screen(run).status, 0) << dos.screen(run).lines[1];
  EXPECT_EQ(directory_entries(dos.c("INBOUND")), std::vector<std::string>{"BLOCKS.GIF"});
  EXPECT_EQ(read_file(dos.c("INBOUND/BLOCKS.GIF")), "");
  EXPECT_EQ(read_file(dos.c("BINKLEY.LOG")), marked("INBOUND\\BLOCKS.GIF"));
}

TEST_F(DosNames, AFileLeftUnderTheTemporaryNameMakesWayForTheCopy) {
  make_directory(dos.c("INBOUND"));
  write_file(dos.c("BINKLEY.LOG"), received("INBOUND\\BLOCKS.GIF"));
  // A plain file under this name gives way, whereas a directory there ends the run with error 75
  // at step 3.
  write_file(dos.c("BINKLEY.$$$"), "what a stopped run left behind, longer than the copy");
  int run = dos.run_quillmar(" BINKLEY.LOG");
  dos.start();
  EXPECT_EQ(dos.screen(run).status, 0) << dos.screen(run).lines[1];
  EXPECT_EQ(read_file(dos.c("BINKLEY.LOG")), marked("INBOUND\\BLOCKS.GIF"));
  EXPECT_FALSE(file_exists(dos.c("BINKLEY.$$$")));
}

// DOS's own devices, whatever the directory, extension or letter case: a
// received path that names one is refused before a byte is read or written.
class DosDeviceNames : public DosTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DosDeviceNames, AreRefusedAsReceivedFiles) {
  make_directory(dos.c("INBOUND"));
  std::string log = received(GetParam());
  write_file(dos.c("BINKLEY.LOG"), log);
  int run = dos.run_quillmar(" BINKLEY.LOG");
  dos.start();
  DosScreen screen = dos.screen(run);
  EXPECT_EQ(screen.status, 5);
  EXPECT_EQ(screen.lines[1], report(5, 13));
  // The log must be byte for byte what was laid out, its "BINK" still in capitals, and the journal
  // must hold no line for the refused path.
  EXPECT_EQ(read_file(dos.c("BINKLEY.LOG")), log);
  EXPECT_EQ(read_file(dos.c("QUILLMAR.LOG")), "");
}

// Given no name generator, GoogleTest numbers these tests from 0 in the order listed; a path with
// a backslash or a dot could not serve as a test name.
INSTANTIATE_TEST_SUITE_P(Names, DosDeviceNames,
                         ::testing::Values("NUL", "con", "INBOUND\\NUL.ZIP", "PRN", "AUX"));

// The log named by a device: the program's own names of devices that give
// no input, and a device of DOS's own, which is no file to read or replace.
struct DeviceArgument {
  // The command tail with its leading blank, handed to run_quillmar unchanged.
  const char* tail;
  int error;
  int step;
};

// The quotes make the leading blank visible in a failure message.
void PrintTo(const DeviceArgument& c, std::ostream* out) {
  *out << "\"" << c.tail << "\"";
}

class DosDeviceArguments : public DosTest, public ::testing::WithParamInterface<DeviceArgument> {};

TEST_P(DosDeviceArguments, AreRefusedAsTheLog) {
  const DeviceArgument& c = GetParam();
  int run = dos.run_quillmar(c.tail);
  dos.start();
  DosScreen screen = dos.screen(run);
  EXPECT_EQ(screen.status, c.error);
  EXPECT_EQ(screen.lines[1], report(c.error, c.step));
}

// Two different refusals are expected. The program's own names, such as NULL:, give error 54 at
// step 6. DOS's devices give 75 at step 1, and C:\CON.LOG is among them because DOS takes CON for
// the console whatever directory or extension goes with it.
INSTANTIATE_TEST_SUITE_P(Names, DosDeviceArguments,
                         ::testing::Values(DeviceArgument{" NULL:", 54, 6},
                                           DeviceArgument{" SCRN:", 54, 6},
                                           DeviceArgument{" LPT1:", 54, 6},
                                           DeviceArgument{" NUL", 75, 1},
                                           DeviceArgument{" C:\\CON.LOG", 75, 1}));

}  // namespace
}  // namespace quillmar::testing
