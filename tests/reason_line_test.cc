// The reason line that follows the failure report on standard error: which
// file it names for the failed step, how it shows the log's bytes, and whose
// words it gives.
#include "driver/reason_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "driver/console_writer.h"
#include "driver/failure_report.h"
#include "failure/error_numbers.h"
#include "tests/support/memory_display.h"
#include "tests/support/memory_error_output.h"

namespace quillmar {
namespace {

// The prefix is 37 bytes long: 18 up to the tag, 14 of "BINK Received-" and 5 of "ZMod ". The path
// therefore begins at column 38, and a prefix of another length would shift the path that the
// reason line shows.
std::string received(const std::string& path) {
  return "+ 22 Dec 13:00:01 BINK Received-ZMod " + path;
}

// A stop whose error number is given outright. Only the detail is set in the outcome, so the
// reason has to come from the detail or, with Detail::none, from the error number.
Stop own(Error error, Step step, Detail detail = Detail::none) {
  Outcome outcome;
  outcome.detail = detail;
  return Stop{error, step, outcome};
}

// A stop whose error number is worked out from the outcome by error_number, so the number in the
// report and the words of the reason rest on the same failure.
Stop met(Outcome outcome, Step step) {
  return Stop{error_number(outcome), step, outcome};
}

// Both lines of standard error, with the log named logs/bink.log.
std::string plain_report(const Stop& stop, const std::string& line = "",
                         const std::string& temporary = "logs/bink.$$$") {
  // With false as the last argument the report goes to plain, where both lines are read back.
  // IsNotShownOnADisplay leaves the argument out and finds the report on the display.
  MemoryDisplay display(80, 25, {1, 1}, false);
  MemoryErrorOutput plain;
  ConsoleWriter console(display, plain);
  // The journal's name is not among the names handed over, so the "quillmar.log" of the journal
  // cases is supplied by the code under test.
  RunNames names{"logs/bink.log", TemporaryName{temporary, false}, line};
  show_failure_report(console, stop, names);
  console.finish();
  return plain.text();
}

// The line stays empty where the failed step concerns no received file; the name then comes from
// the step alone, or there is none.
struct Case {
  const char* name;
  Stop stop;
  std::string line;
  std::string reason;  // the second line
};

TEST(ReasonLine, NamesTheFileOfTheStepAndGivesItsReason) {
  // Longer than the 255 bytes that are shown: the expected reason holds 255 times x and then
  // "...", and the last 45 bytes are dropped.
  std::string long_path(300, 'x');
  const Case cases[] = {
      {"the system's code",
       met(with_code(refused(Refusal::access_denied), EACCES), Step::open_received),
       received("in/REPORT.TXT"), "quillmar: in/REPORT.TXT: Permission denied"},
      {"a refusal without a code", met(refused(Refusal::file_not_found), Step::open_log), "",
       "quillmar: logs/bink.log: No such file or directory"},
      {"the code rather than the refusal's",
       met(with_code(refused(Refusal::access_denied), EEXIST), Step::open_journal), "",
       "quillmar: quillmar.log: File exists"},
      {"a medium failure", met(failed(MediumFailure::write_fault), Step::write_line_bytes), "",
       "quillmar: logs/bink.$$$: Input/output error"},
      {"the program's own words for its refusal",
       met(refused(Refusal::access_denied, Detail::planted_link), Step::open_journal), "",
       "quillmar: quillmar.log: a link another user could have planted, refused"},
      {"a control byte, escaped",
       own(Error::name_not_acceptable, Step::open_received, Detail::control_byte),
       received("in/a\x01z\tb\x7f.txt"),
       "quillmar: in/a\\x01z\\x09b\\x7F.txt: a control byte in the received path"},
      {"a long path, cut", own(Error::name_not_acceptable, Step::open_received, Detail::long_line),
       received(long_path),
       "quillmar: " + long_path.substr(0, 255) +
           "...: the received line is longer than 65535 bytes"},
      {"the log's directory", met(with_code(refused(Refusal::other), EIO), Step::flush_directories),
       "", "quillmar: logs: Input/output error"},
      {"no one file",
       met(with_code(refused(Refusal::medium_full), ENOSPC), Step::flush_received_files), "",
       "quillmar: No space left on device"},
      {"the log changed", own(Error::log_changed, Step::check_log_unchanged, Detail::log_changed),
       "",
       "quillmar: logs/bink.log: the log changed during the run: renamed, grown, or held by "
       "another "
       "program"},
      {"the program's memory", met(refused(Refusal::program_memory_exhausted), Step::open_received),
       received("in/x"), "quillmar: in/x: the program's own memory is exhausted"},
      {"an own stop with its number alone", own(Error::device_used_wrongly, Step::read_log_line),
       "", "quillmar: logs/bink.log: a file or device used for what it cannot do"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first line is taken from ReportText itself, so these cases test only the second. The
    // exact text of a first line is spelled out in the next test.
    std::string report(ReportText(c.stop).text());
    EXPECT_EQ(plain_report(c.stop, c.line), report + "\n" + c.reason + "\n");
  }
}

// Before the temporary name is made (its memory ran out), there is none to name.
TEST(ReasonLine, NamesNoFileTheRunHadNotComeTo) {
  // Step 3 concerns the temporary log, but its name is empty here, as is the line. The reason then
  // follows "quillmar: " directly, without an empty name and a second colon.
  EXPECT_EQ(plain_report(own(Error::no_program_memory, Step::open_temporary_log_dotted), "", ""),
            "Error 14  at pgm-ctr: 3 \nquillmar: the program's own memory is exhausted\n");
}

TEST(ReasonLine, IsNotShownOnADisplay) {
  MemoryDisplay display(80, 25, {5, 1});
  MemoryErrorOutput plain;
  ConsoleWriter console(display, plain);
  show_failure_report(console, met(refused(Refusal::file_not_found), Step::open_log),
                      RunNames{"bink.log", {}, {}});
  console.finish();
  EXPECT_EQ(display.text(6), "Error 53  at pgm-ctr: 1");
  for (int line = 7; line <= 25; ++line) EXPECT_EQ(display.text(line), "") << line;
  EXPECT_EQ(plain.text(), "");
}

}  // namespace
}  // namespace quillmar
