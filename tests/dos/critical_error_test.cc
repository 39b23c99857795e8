// Failures of the medium, which DOSBox cannot produce: FAULT.COM has one of
// the program's requests meet one as DOS makes it known, through the
// critical-error handler, which answers without asking "Abort, Retry,
// Ignore"; the report gives the medium's error at the failing step.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "failure/step.h"
#include "tests/dos/dos_test.h"
#include "tests/support/files.h"

namespace quillmar::testing {
namespace {

// What the handler finds in AH: it may fail the request (bit 3), retry it
// (bit 4) or ignore the failure (bit 5); bit 0 for a write.
constexpr const char* kFailAllowed = "38";
constexpr const char* kWriteFailAllowed = "39";
constexpr const char* kWriteOnlyIgnoreAllowed = "21";

struct MediumCase {
  const char* name;
  const char* function;  // INT 21h, AH, in hex
  const char* allowed;
  const char* code;  // the critical error's, in hex
  int error;
  Step step;
};

void PrintTo(const MediumCase& c, std::ostream* out) {
  *out << c.name;
}

const MediumCase kCases[] = {
    // The first write is the received file's byte written back.
    {"WriteProtected", "40", kWriteFailAllowed, "0", 70, Step::write_received_byte},
    {"DriveNotReadyAtTheLogsOpen", "3D", kFailAllowed, "2", 71, Step::open_log},
    {"GeneralFailureReadingTheLog", "3F", kFailAllowed, "C", 57, Step::open_log},
    {"DataError", "3F", kFailAllowed, "4", 72, Step::open_log},
    {"WriteProtectedAtTheTemporaryLog", "5B", kFailAllowed, "0", 70,
     Step::open_temporary_log_dotted},
    {"UnknownCommand", "40", kWriteFailAllowed, "3", 51, Step::write_received_byte},
    // Where DOS does not let the request fail, the handler ignores the
    // failure: the request goes on, and the failure is still the outcome.
    {"WriteFaultThatCannotFail", "40", kWriteOnlyIgnoreAllowed, "A", 72, Step::write_received_byte},
};

class DosMediumFailures : public DosTest, public ::testing::WithParamInterface<MediumCase> {};

TEST_P(DosMediumFailures, AreReportedWithTheMediumsErrorAtTheStep) {
  const MediumCase& c = GetParam();
  make_directory(dos.c("INBOUND"));
  write_file(dos.c("INBOUND/REPORT.TXT"), "report");
  write_file(dos.c("BINKLEY.LOG"), "+ 22 Dec 03:13:40 BINK Received-ZMOD INBOUND\\REPORT.TXT\r\n");
  std::string tail = std::string(" ") + c.function + " 1 " + c.allowed + " " + c.code +
                     " D:\\QUILLMAR.COM BINKLEY.LOG";
  int run = dos.run("FAULT.COM", tail, "");
  dos.start();
  DosScreen screen = dos.screen(run);
  ASSERT_EQ(screen.exec_error, 0);
  int step = static_cast<int>(c.step);
  EXPECT_EQ(screen.lines[1], report(c.error, step));
  EXPECT_EQ(screen.status, c.error);
  EXPECT_EQ(screen.cursor, (ScreenPosition{2, static_cast<int>(report(c.error, step).size()) + 2}));
  EXPECT_EQ(read_file(dos.c("INBOUND/REPORT.TXT")), "report");
}

// DOS renames over no file: the log is deleted before the copy takes its
// name. A stop between the two leaves the complete copy under the
// temporary name, and the next run finds no log.
TEST_F(DosTest, AStopBetweenTheDeleteAndTheRenameLeavesTheCompleteCopy) {
  const std::string line = "+ 22 Dec 03:13:40 BINK Received-ZMOD INBOUND\\REPORT.TXT";
  std::string marked = line;
  marked[21] = 'k';
  make_directory(dos.c("INBOUND"));
  write_file(dos.c("INBOUND/REPORT.TXT"), "report");
  write_file(dos.c("BINKLEY.LOG"), line + "\r\n");
  int stopped = dos.run("FAULT.COM", " 56 1 38 0 D:\\QUILLMAR.COM BINKLEY.LOG", "");
  int next = dos.run_quillmar(" BINKLEY.LOG");
  dos.start();
  EXPECT_EQ(dos.screen(stopped).lines[1], report(70, static_cast<int>(Step::swap_dotted)));
  EXPECT_EQ(dos.screen(next).lines[1], report(53, static_cast<int>(Step::open_log)));
  EXPECT_FALSE(file_exists(any_case(dos.c(), "BINKLEY.LOG")));
  EXPECT_EQ(read_file(any_case(dos.c(), "BINKLEY.$$$")), marked + "\r\n");
  EXPECT_EQ(read_file(any_case(dos.c(), "QUILLMAR.LOG")), marked + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Medium, DosMediumFailures, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MediumCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quillmar::testing
