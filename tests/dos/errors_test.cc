// Every refusal DOSBox can give the program, as the report shows it. (DOSBox
// gives no failure of the medium: critical_error_test.cc has FAULT.COM make
// them. Files the run may not write are read_only_test.cc's.)
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <ostream>
#include <string>

#include "tests/dos/dos_test.h"
#include "tests/support/files.h"

namespace quillmar::testing {
namespace {

const std::string kReceivedLine = "+ 22 Dec 03:13:40 BINK Received-ZMOD INBOUND\\REPORT.TXT\r\n";
const std::string kOtherLine = "+ 22 Dec 03:12:27 BINK Remote is 2:999/40 (Thimble Row BBS)\r\n";

struct ErrorCase {
  const char* name;
  std::function<void(DosBox&)> lay_out;
  std::string tail;
  std::string options;
  int error;
  int step;
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
  *out << c.name;
}

// A log of one received line, INBOUND\REPORT.TXT, the file there.
void ordinary(DosBox& dos) {
  make_directory(dos.c("INBOUND"));
  write_file(dos.c("INBOUND/REPORT.TXT"), "report");
  write_file(dos.c("BINKLEY.LOG"), kReceivedLine);
}

std::vector<ErrorCase> error_cases() {
  return {
      {"LogNotFound", [](DosBox&) {}, " BINKLEY.LOG", "", 53, 1},
      // DOS answers an open on a drive that is not there with "path not
      // found".
      {"DriveNotThere", [](DosBox&) {}, " Q:\\BINKLEY.LOG", "", 76, 1},
      {"LogDirectoryNotThere", [](DosBox&) {}, " BINKLEY\\BINKLEY.LOG", "", 76, 1},
      {"ReceivedDirectoryNotThere",
       [](DosBox& dos) {
         write_file(dos.c("BINKLEY.LOG"), "+ 22 Dec 03:13:40 BINK Received-ZMOD NONE\\A.ZIP\r\n");
       },
       " BINKLEY.LOG", "", 76, 12},
      // 20 handles a program, 5 of them standard ones: with 14 more taken
      // the log is the last that opens. (The harness cannot take 15: the
      // EXEC needs one of its own to load the program.)
      {"NoHandleForTheJournal", ordinary, " BINKLEY.LOG", "/H14", 67, 2},
      {"ReceivedFileNotOursToWrite",
       [](DosBox& dos) {
         ordinary(dos);
         chmod(dos.c("INBOUND/REPORT.TXT").c_str(), 0444);
         dos.as_another_user();
       },
       " BINKLEY.LOG", "", 75, 12},
      {"ReceivedPathADirectory",
       [](DosBox& dos) {
         make_directory(dos.c("INBOUND"));
         write_file(dos.c("BINKLEY.LOG"), "+ 22 Dec 03:13:40 BINK Received-ZMOD INBOUND\r\n");
       },
       " BINKLEY.LOG", "", 75, 12},
      {"DirectoryUnderTheTemporaryName",
       [](DosBox& dos) {
         ordinary(dos);
         make_directory(dos.c("BINKLEY.$$$"));
       },
       " BINKLEY.LOG", "", 75, 3},
      // On DOS a received line is examined up to 2,048 bytes.
      {"ReceivedLineLongerThanExamined",
       [](DosBox& dos) {
         ordinary(dos);
         write_file(dos.c("BINKLEY.LOG"), kReceivedLine.substr(0, kReceivedLine.size() - 2) +
                                              std::string(2048, ' ') + "\r\n");
       },
       " BINKLEY.LOG", "", 64, 12},
      {"JournalIsTheLog", [](DosBox& dos) { write_file(dos.c("QUILLMAR.LOG"), kOtherLine); },
       " quillmar.log", "", 75, 2},
      // The log's drive too small for its copy: a line's bytes find the
      // medium full.
      {"MediumFull",
       [](DosBox& dos) {
         std::string log;
         while (log.size() < 6000) log += kOtherLine;
         write_file(dos.mount('E') + "/BINKLEY.LOG", log);
         dos.mount_small('E', 8);
       },
       " E:\\BINKLEY.LOG", "", 61, 8},
  };
}

class DosErrors : public DosTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DosErrors, AreReportedWithTheirNumberAndStep) {
  const ErrorCase& c = GetParam();
  c.lay_out(dos);
  int run = dos.run_quillmar(c.tail, c.options);
  dos.start();
  DosScreen screen = dos.screen(run);
  ASSERT_EQ(screen.exec_error, 0);
  EXPECT_EQ(screen.lines[1], report(c.error, c.step));
  EXPECT_EQ(screen.status, c.error);
  EXPECT_EQ(screen.cursor,
            (ScreenPosition{2, static_cast<int>(report(c.error, c.step).size()) + 2}));
}

INSTANTIATE_TEST_SUITE_P(Refusals, DosErrors, ::testing::ValuesIn(error_cases()),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quillmar::testing
