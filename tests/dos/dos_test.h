#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/dos/dosbox_session.h"

namespace quillmar::testing {

// The attribute the program writes and clears with: light grey on black.
inline const char kAttribute7 = '\x07';
// The attribute HARNESS.COM fills the screen with: yellow on blue.
inline const char kFillAttribute = '\x1e';

// A test of QUILLMAR.COM in a DOSBox of its own, skipped with the reason
// when that cannot run here.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = dos_missing(); !why.empty()) GTEST_SKIP() << why;
  }
  DosBox dos;
};

// The failure report as the screen shows it, from column 1.
inline std::string report(int error, int step) {
  return "Error " + std::to_string(error) + "  at pgm-ctr: " + std::to_string(step);
}

}  // namespace quillmar::testing
