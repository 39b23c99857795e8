// Files that the run may not write, on DOS: the journal, what lies under
// the temporary name, the log. (DOSBox gives no host file the read-only
// attribute, but refuses to open one for writing that its user may not
// write.)
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ostream>
#include <string>

#include "failure/step.h"
#include "tests/dos/dos_test.h"
#include "tests/support/files.h"

namespace quillmar::testing {
namespace {

const std::string kLine = "+ 22 Dec 03:13:40 BINK Received-ZMOD INBOUND\\REPORT.TXT";
const std::string kMarkedLine = "+ 22 Dec 03:13:40 BINk Received-ZMOD INBOUND\\REPORT.TXT";

// The log, its received file and the journal, each one DOSBox's user may
// write but the one named.
void lay_out(DosBox& dos, const std::string& read_only) {
  make_directory(dos.c("INBOUND"));
  write_file(dos.c("INBOUND/REPORT.TXT"), "report");
  write_file(dos.c("BINKLEY.LOG"), kLine + "\r\n");
  write_file(dos.c("QUILLMAR.LOG"), "");
  if (read_only == "BINKLEY.$$$") write_file(dos.c(read_only), "left");
  for (const char* name : {"INBOUND/REPORT.TXT", "BINKLEY.LOG", "QUILLMAR.LOG"})
    chmod(dos.c(name).c_str(), name == read_only ? 0444 : 0666);
  dos.as_another_user();
}

struct ReadOnlyCase {
  const char* name;
  const char* read_only;
  int error;
  Step step;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out) {
  *out << c.name;
}

const ReadOnlyCase kCases[] = {
    {"Journal", "QUILLMAR.LOG", 75, Step::open_journal},
    {"FileUnderTheTemporaryName", "BINKLEY.$$$", 75, Step::open_temporary_log_dotted},
    // The whole pass runs; the log is not deleted.
    {"Log", "BINKLEY.LOG", 75, Step::check_log_replaceable},
};

class DosReadOnly : public DosTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(DosReadOnly, StopsTheRunAndTheLogStays) {
  const ReadOnlyCase& c = GetParam();
  lay_out(dos, c.read_only);
  int run = dos.run_quillmar(" BINKLEY.LOG");
  dos.start();
  DosScreen screen = dos.screen(run);
  EXPECT_EQ(screen.lines[1], report(c.error, static_cast<int>(c.step)));
  EXPECT_EQ(read_file(dos.c("BINKLEY.LOG")), kLine + "\r\n");
  EXPECT_EQ(read_file(dos.c("QUILLMAR.LOG")),
            c.step == Step::check_log_replaceable ? kMarkedLine + "\r\n" : "");
  if (std::string(c.read_only) == "BINKLEY.$$$") {
    EXPECT_EQ(read_file(dos.c("BINKLEY.$$$")), "left");
  }
}

INSTANTIATE_TEST_SUITE_P(Attribute, DosReadOnly, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReadOnlyCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quillmar::testing
