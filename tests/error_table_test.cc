// The fault script injects errno values and expects the error numbers of its
// own table; that table must say what the program's tables say.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "failure/error_numbers.h"
#include "platform/posix/errors.h"

namespace quillmar {
namespace {

std::string fault_script() {
  std::ifstream in(std::string(QUILLMAR_SOURCE_DIR) + "/tests/faults/fault-every-request");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The entries "key": number of the script's dictionary `name`.
std::map<std::string, int> script_table(const std::string& script, const std::string& name) {
  std::smatch body;
  std::regex table(name + R"( = \{([^}]*)\})");
  EXPECT_TRUE(std::regex_search(script, body, table)) << "no table " << name;
  std::map<std::string, int> entries;
  std::string text = body[1];
  std::regex entry(R"re("(\w+)": (\d+))re");
  for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it)
    entries[(*it)[1]] = std::stoi((*it)[2]);
  return entries;
}

int errno_named(const std::string& name) {
  static const std::map<std::string, int> known = {
      {"EACCES", EACCES}, {"EROFS", EROFS}, {"EMFILE", EMFILE},
      {"ENOMEM", ENOMEM}, {"EIO", EIO},     {"ENOSPC", ENOSPC},
  };
  auto found = known.find(name);
  return found == known.end() ? 0 : found->second;
}

int reported(int error, Request request) {
  return number(error_number(outcome_of_errno(error, request)));
}

TEST(ErrorTable, TheFaultScriptAgreesWithTheProgram) {
  std::string script = fault_script();
  std::map<std::string, int> refusals = script_table(script, "REFUSALS");
  ASSERT_FALSE(refusals.empty());
  for (const auto& [name, expected] : refusals) {
    ASSERT_NE(errno_named(name), 0) << "the test does not know " << name;
    for (Request request :
         {Request::open, Request::create, Request::read, Request::write, Request::other})
      EXPECT_EQ(reported(errno_named(name), request), expected) << name;
  }
  std::map<std::string, int> full = script_table(script, "FULL_MEDIUM");
  EXPECT_EQ(reported(ENOSPC, Request::create), full["create"]);
  EXPECT_EQ(reported(ENOSPC, Request::write), full["other"]);
  EXPECT_EQ(reported(ENOSPC, Request::other), full["other"]);
}

}  // namespace
}  // namespace quillmar
