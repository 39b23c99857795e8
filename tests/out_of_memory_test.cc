// The program's own memory running out inside a request of the file system
// (std::bad_alloc, as from an index of a large directory's names): error 14
// at the step that made the request, the files as after any other failure
// there.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "driver/program.h"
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
const std::string kLog = kSession + kReport;

TEST(OutOfMemory, InARequestIsError14AtTheStepThatMadeIt) {
  struct Case {
    Call call;
    int occurrence;
    int step;
    bool log_replaced;
  } cases[] = {
      {Call::open, 1, 1, false},
      {Call::read, 1, 1, false},
      {Call::open, 2, 2, false},
      {Call::open, 3, 3, false},
      {Call::open, 4, 12, false},
      {Call::read_at, 1, 14, false},
      {Call::write_at, 1, 16, false},
      {Call::close, 1, 17, false},
      {Call::write, 1, 18, false},
      {Call::copy_attributes, 1, 28, false},
      {Call::flush, 1, 29, false},
      {Call::flush_written_files, 1, 31, false},
      {Call::check_removable, 1, 32, false},
      {Call::exchange, 1, 34, false},
      {Call::remove, 1, 38, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(name_of(c.call)) + " #" + std::to_string(c.occurrence));
    MemoryFileSystem fs;
    fs.add_directory("in");
    fs.add_file("bink.log", kLog);
    fs.add_file("in/report.txt", "report");
    FaultyFileSystem faulty(fs);
    faulty.before(c.call, c.occurrence, [] { throw std::bad_alloc(); });
    MemoryDisplay display{80, 25, {25, 1}, false};
    MemoryErrorOutput plain;
    EXPECT_EQ(run_program("bink.log", faulty, display, plain), 14);
    EXPECT_EQ(without_reason(plain.text()),
              "Error 14  at pgm-ctr: " + std::to_string(c.step) + " \n");
    EXPECT_TRUE(plain.text().ends_with(": the program's own memory is exhausted\n"))
        << plain.text();
    if (!c.log_replaced) {
      EXPECT_EQ(fs.file("bink.log").bytes, kLog);
    }
    EXPECT_EQ(fs.file("in/report.txt").bytes, "report");
    // (The close that ran out of memory never reached its file.)
    EXPECT_EQ(fs.open_handles(), c.call == Call::close ? 1 : 0);
  }
}

}  // namespace
}  // namespace quillmar
