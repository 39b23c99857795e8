#pragma once

#include <gtest/gtest.h>

#include "failure/stop.h"

// Runs a statement that must stop the program with this error at this step.
#define EXPECT_STOP(statement, expected_error, expected_step)                         \
  do {                                                                                \
    try {                                                                             \
      statement;                                                                      \
      ADD_FAILURE() << #statement " did not stop the program";                        \
    } catch (const ::quillmar::Stop& stop) {                                          \
      EXPECT_EQ(::quillmar::number(stop.error), expected_error) << #statement;        \
      EXPECT_EQ(::quillmar::location(stop.step), ::quillmar::location(expected_step)) \
          << #statement;                                                              \
    }                                                                                 \
  } while (0)
