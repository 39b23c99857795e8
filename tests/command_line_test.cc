#include "driver/command_line.h"

#include <gtest/gtest.h>

namespace quillmar {
namespace {

TEST(CommandArgument, KeepsEverythingFromTheFirstByteThatIsNotABlank) {
  struct Case {
    std::string_view tail;
    std::string_view argument;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"BINKLEY.LOG", "BINKLEY.LOG"},
      {"    BINKLEY.LOG", "BINKLEY.LOG"},
      {"\tBINKLEY.LOG", "\tBINKLEY.LOG"},  // only 0x20 is a blank
      {" \t x", "\t x"},
      {"two words", "two words"},
      {"  trailing  ", "trailing  "},
      {"c:\\binkley\\binkley.log", "c:\\binkley\\binkley.log"},
  };
  for (const Case& c : cases) EXPECT_EQ(command_argument(c.tail), c.argument) << "tail: " << c.tail;
}

TEST(CommandTail, JoinsTheArgumentsWithSingleBlanks) {
  EXPECT_EQ(command_tail({}), "");
  EXPECT_EQ(command_tail({"BINKLEY.LOG"}), "BINKLEY.LOG");
  EXPECT_EQ(command_tail({"my", "log file"}), "my log file");
  EXPECT_EQ(command_tail({"", "x"}), " x");
}

}  // namespace
}  // namespace quillmar
