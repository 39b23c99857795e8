// The errno values of the POSIX layer's table and the error numbers a sysop
// sees for them, as tests/support/posix_error_table.h writes them down for
// the fault loop over the real layer: the two must say the same, and that
// list must hold every value the table names.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "failure/error_numbers.h"
#include "platform/posix/errors.h"
#include "tests/support/posix_error_table.h"

namespace quillmar::testing {
namespace {

// Past the largest errno value Linux gives.
constexpr int kPastLastErrno = 4096;

constexpr Request kEveryRequest[] = {Request::open, Request::create, Request::read, Request::write,
                                     Request::other};

int reported(int error, Request request) {
  return number(error_number(outcome_of_errno(error, request)));
}

bool named_by_the_table(int error) {
  Outcome outcome = outcome_of_errno(error, Request::other);
  return outcome.refusal != Refusal::other || outcome.medium != MediumFailure::none;
}

bool listed(int error) {
  for (const PosixError& known : kPosixErrors)
    if (known.value == error) return true;
  return false;
}

TEST(ErrorTable, GivesTheNumberListedForEveryErrnoAfterEveryRequest) {
  for (const PosixError& error : kPosixErrors) {
    SCOPED_TRACE(error.name);
    for (Request request : kEveryRequest) {
      Error expected = request == Request::create ? error.at_creation : error.number;
      EXPECT_EQ(reported(error.value, request), number(expected));
    }
  }
}

TEST(ErrorTable, EveryErrnoItNamesIsListed) {
  for (int error = 1; error < kPastLastErrno; ++error) {
    if (named_by_the_table(error)) {
      EXPECT_TRUE(listed(error)) << strerrorname_np(error) << " is missing from the list";
    }
  }
}

TEST(ErrorTable, AnErrnoItDoesNotNameIsARefusalWithoutANumberOfItsOwn) {
  ASSERT_FALSE(named_by_the_table(kUnnamedPosixError.value));
  for (Request request : kEveryRequest)
    EXPECT_EQ(reported(kUnnamedPosixError.value, request), number(kUnnamedPosixError.number));
}

}  // namespace
}  // namespace quillmar::testing
