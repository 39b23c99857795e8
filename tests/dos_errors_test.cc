// DOS's error codes and critical-error codes, and the error numbers a sysop
// sees for them on DOS.
#include <gtest/gtest.h>

#include "failure/error_numbers.h"
#include "platform/dos/errors.h"

namespace quillmar {
namespace {

// One DOS error code with the kind of outcome it must become and the number reported for it. The
// outcome is written without its code, which the loop checks against the code field instead.
struct Case {
  unsigned code;
  Outcome outcome;
  Error error;
};

TEST(DosErrors, EachCodeAfterARefusedRequestGivesItsKindAndNumber) {
  // Several codes may share a kind, and several kinds a number: 5, 80 and 82 are all
  // access_denied, while 23, 25 and 27 are different failures that all report medium_fault. The
  // rows after 83 are codes without a meaning of their own here, which must fall to Refusal::other
  // rather than to a neighbour's kind.
  const Case cases[] = {
      {1, refused(Refusal::invalid_function), Error::refused},
      {2, refused(Refusal::file_not_found), Error::no_such_file},
      {3, refused(Refusal::path_not_found), Error::no_such_directory},
      {4, refused(Refusal::too_many_open_files), Error::no_handle_left},
      {5, refused(Refusal::access_denied), Error::access_denied},
      {6, refused(Refusal::invalid_handle), Error::refused},
      {7, refused(Refusal::other), Error::refused},  // memory control blocks destroyed
      {8, refused(Refusal::not_enough_memory), Error::no_memory_for_request},
      {9, refused(Refusal::other), Error::refused},   // invalid memory block
      {10, refused(Refusal::other), Error::refused},  // invalid environment
      {11, refused(Refusal::other), Error::refused},  // invalid format
      {12, refused(Refusal::other), Error::refused},  // invalid access code
      {13, refused(Refusal::other), Error::refused},  // invalid data
      {15, refused(Refusal::invalid_drive), Error::no_such_file},
      {16, refused(Refusal::remove_current_directory), Error::access_denied},
      {17, refused(Refusal::not_same_device), Error::other_drive},
      {18, refused(Refusal::no_more_files), Error::no_such_file},
      {19, failed(MediumFailure::write_protected), Error::write_protected},
      {20, failed(MediumFailure::unit_not_recognised), Error::unit_not_recognised},
      {21, failed(MediumFailure::drive_not_ready), Error::drive_not_ready},
      {22, failed(MediumFailure::command_not_recognised), Error::refused},
      {23, failed(MediumFailure::data_error), Error::medium_fault},
      {24, failed(MediumFailure::bad_request_structure), Error::refused},
      {25, failed(MediumFailure::seek_error), Error::medium_fault},
      {26, failed(MediumFailure::unknown_medium_type), Error::medium_fault},
      {27, failed(MediumFailure::sector_not_found), Error::medium_fault},
      {28, failed(MediumFailure::out_of_paper), Error::out_of_paper},
      {29, failed(MediumFailure::write_fault), Error::medium_fault},
      {30, failed(MediumFailure::read_fault), Error::medium_fault},
      {31, failed(MediumFailure::general_failure), Error::unit_not_recognised},
      {32, refused(Refusal::sharing_violation), Error::refused},
      {33, refused(Refusal::sharing_violation), Error::refused},    // lock violation
      {34, failed(MediumFailure::other), Error::refused},           // wrong disk in the drive
      {80, refused(Refusal::access_denied), Error::access_denied},  // a create-new's file exists
      {82, refused(Refusal::access_denied), Error::access_denied},  // a full directory
      {83, failed(MediumFailure::other), Error::refused},  // failed by INT 24h, nothing recorded
      {0, refused(Refusal::other), Error::refused},        // carry set without a code
      {14, refused(Refusal::other), Error::refused},
      {35, refused(Refusal::other), Error::refused},
      {0xFFFF, refused(Refusal::other), Error::refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Outcome outcome = outcome_of_dos_error(c.code);
    // Equality of outcomes leaves the system code out: the expected value carries none and still
    // has to match. That is why the next line checks the code by itself.
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(outcome.system_code, static_cast<int>(c.code));
    EXPECT_EQ(error_number(outcome), c.error);
  }
}

// The handler's code comes in the low byte of DI; the high byte is not
// DOS's. Its system code is the one function 59h gives for it.
TEST(DosErrors, EachCriticalErrorGivesItsMediumFailureAndNumber) {
  // The system code is the low byte plus 19, also for values without a kind of their own: 0x0C
  // gives 12 + 19 = 31 and 0xFF gives 255 + 19 = 274. In 0x4702 only the 0x02 counts, so it gives
  // 21 like the plain 0x02. The sum does not decide the kind: 0x0D gives 32, which is a sharing
  // violation as an error code, but stays MediumFailure::other here.
  const struct {
    unsigned code;
    MediumFailure failure;
    Error error;
    int system_code;
  } cases[] = {
      {0x00, MediumFailure::write_protected, Error::write_protected, 19},
      {0x01, MediumFailure::unit_not_recognised, Error::unit_not_recognised, 20},
      {0x02, MediumFailure::drive_not_ready, Error::drive_not_ready, 21},
      {0x03, MediumFailure::command_not_recognised, Error::refused, 22},
      {0x04, MediumFailure::data_error, Error::medium_fault, 23},
      {0x05, MediumFailure::bad_request_structure, Error::refused, 24},
      {0x06, MediumFailure::seek_error, Error::medium_fault, 25},
      {0x07, MediumFailure::unknown_medium_type, Error::medium_fault, 26},
      {0x08, MediumFailure::sector_not_found, Error::medium_fault, 27},
      {0x09, MediumFailure::out_of_paper, Error::out_of_paper, 28},
      {0x0A, MediumFailure::write_fault, Error::medium_fault, 29},
      {0x0B, MediumFailure::read_fault, Error::medium_fault, 30},
      {0x0C, MediumFailure::general_failure, Error::unit_not_recognised, 31},
      {0x0F, MediumFailure::other, Error::refused, 34},  // invalid disk change
      {0x0D, MediumFailure::other, Error::refused, 32},
      {0xFF, MediumFailure::other, Error::refused, 274},
      {0x4702, MediumFailure::drive_not_ready, Error::drive_not_ready, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Outcome outcome = outcome_of_critical_error(c.code);
    EXPECT_EQ(outcome, failed(c.failure));
    EXPECT_EQ(outcome.system_code, c.system_code);
    EXPECT_EQ(error_number(outcome), c.error);
  }
}

// Two sources can report on one request: the critical error recorded while it ran and the code it
// returned. The recorded one wins, so {2, 5} is drive_not_ready and not access_denied, and a write
// fault counts even when the request came back without an error.
TEST(DosErrors, ARecordedCriticalErrorIsTheRequestsOutcomeWhateverItGaveBack) {
  // Absence has to be told from zero, because critical error 0 is a real one, write_protected;
  // hence the optionals.
  const struct {
    std::optional<unsigned> critical;
    std::optional<unsigned> refusal;
    Outcome outcome;
  } cases[] = {
      {std::nullopt, std::nullopt, {}},
      {std::nullopt, 5u, refused(Refusal::access_denied)},
      {0u, 83u, failed(MediumFailure::write_protected)},  // failed by the handler
      {2u, 5u, failed(MediumFailure::drive_not_ready)},
      {0x0Au, std::nullopt, failed(MediumFailure::write_fault)},  // ignored, as if done
  };
  for (const auto& c : cases) {
    Outcome outcome = outcome_of_request(c.critical, c.refusal);
    // The 999 only stands for an absent value in the failure message.
    EXPECT_EQ(outcome, c.outcome) << c.critical.value_or(999) << " " << c.refusal.value_or(999);
    EXPECT_EQ(outcome.ok(), !c.critical && !c.refusal);
  }
}

// Where the program refused without a code of DOS's, the failure report
// gives the words of the code DOS has for that refusal.
TEST(DosErrors, AnOutcomeWithoutACodeTakesTheCodeDosGivesItsKind) {
  // The range takes in the listed codes up to 83 and the gaps between them, such as 14 and 35 to
  // 79.
  for (unsigned code = 1; code <= 90; ++code) {
    Outcome without_code = outcome_of_dos_error(code);
    // With its code left in place the outcome would simply hand that code back, as the check with
    // 82 below shows; clearing it forces the choice by kind.
    without_code.system_code = 0;
    unsigned given = dos_code_of(without_code);
    // These two kinds gather many unrelated codes, for example 7, 9 and 10, so no single code
    // could describe them and 0 is given.
    if (without_code == refused(Refusal::other) || without_code == failed(MediumFailure::other)) {
      EXPECT_EQ(given, 0u) << code;
    } else {
      // The round trip is held to the kind, not to the number: starting from 80, any code that
      // means access_denied will do, 5 for example.
      EXPECT_EQ(outcome_of_dos_error(given), without_code) << code << " gave " << given;
    }
  }
  // A code that is present is kept, even where its kind has other codes.
  EXPECT_EQ(dos_code_of(with_code(refused(Refusal::access_denied), 82)), 82u);
  // No code in the table above yields this kind, yet it borrows 8, the code of not_enough_memory.
  // A name the program itself turns down has no such counterpart and gives 0, as does an outcome
  // without any failure.
  EXPECT_EQ(dos_code_of(refused(Refusal::program_memory_exhausted)), 8u);
  EXPECT_EQ(dos_code_of(refused(Refusal::name_not_acceptable)), 0u);
  EXPECT_EQ(dos_code_of({}), 0u);
}

}  // namespace
}  // namespace quillmar
