/*
 * Checks how the text after the program's name becomes the argument of a run. One function joins
 * an argv array into that tail, one cuts the tail out of a whole command line, and
 * command_argument then drops the leading blanks. Each test runs a table of cases through one of
 * the three.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/command_tail.h"
#include "platform/win32/tail_after_program_name.h"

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

TEST(CommandTail, OnPosixJoinsTheArgumentsWithSingleBlanks) {
  struct Case {
    // An empty argument still gets its joining blank, so "" and "x" give " x".
    std::vector<const char*> arguments;
    std::string_view tail;
  } cases[] = {
      {{}, ""},
      {{"BINKLEY.LOG"}, "BINKLEY.LOG"},
      {{"my", "log file"}, "my log file"},
      {{"", "x"}, " x"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("quillmar")};
    for (const char* argument : c.arguments) argv.push_back(const_cast<char*>(argument));
    // Unlike main's argv, this array has no null pointer at its end, so the count is its bound.
    // With no arguments the count is 1 and the tail is empty.
    EXPECT_EQ(native_command_tail(static_cast<int>(argv.size()), argv.data()), c.tail);
  }
}

// The Windows command line is one string; the tail keeps its blanks, tabs
// and quotes as they stand.
TEST(CommandTail, AfterTheProgramNameOfAWholeCommandLine) {
  struct Case {
    std::string_view line;
    // A closing quote ends the name even with no blank after it, and an unclosed quote takes the
    // whole line.
    std::string_view tail;
  } cases[] = {
      {"quillmar", ""},
      {"quillmar binkley.log", " binkley.log"},
      {"QUILLMAR.EXE   C:\\BINKLEY\\BINKLEY.LOG  ", "   C:\\BINKLEY\\BINKLEY.LOG  "},
      {"quillmar\tx", "\tx"},
      {"\"C:\\Program Files\\quillmar.exe\" a b", " a b"},
      {"\"quillmar\" \"a b\"", " \"a b\""},
      {"\"my quillmar\"x", "x"},
      {"\"unclosed quote", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tail_after_program_name(c.line), c.tail) << "line: " << c.line;
}

}  // namespace
}  // namespace quillmar
