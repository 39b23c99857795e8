// The manual page renders cleanly, and lists every step location and every
// error number that the source can report, so that a sysop who sees
// "at pgm-ctr: 12" can look it up there.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "failure/error.h"
#include "failure/step.h"
#include "tests/support/files.h"

namespace {

const std::string kSourceDir = QUILLMAR_SOURCE_DIR;
const std::string kPage = kSourceDir + "/docs/quillmar.1";

std::set<int> numbers_matching(const std::string& text, const std::regex& pattern) {
  std::set<int> numbers;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
    numbers.insert(std::stoi((*it)[1]));
  return numbers;
}

// The text from the line that starts with `heading` to the next heading
// that starts with `next`, or to the end.
std::string section(const std::string& text, const std::string& heading, const std::string& next) {
  std::size_t start = text.find("\n" + heading + "\n");
  EXPECT_NE(start, std::string::npos) << "no section " << heading;
  if (start == std::string::npos) return "";
  start += heading.size() + 2;
  std::size_t end = text.find("\n" + next, start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::set<int> step_locations() {
  std::set<int> numbers;
  for (quillmar::Step step : quillmar::kEveryStep) numbers.insert(quillmar::location(step));
  return numbers;
}

std::set<int> reported_error_numbers() {
  std::set<int> numbers;
  for (quillmar::Error error : quillmar::kEveryError) numbers.insert(quillmar::number(error));
  return numbers;
}

// The tags of a man page list: ".TP" followed by ".B <number>".
std::set<int> page_entries(const std::string& subsection) {
  std::string text = section(quillmar::testing::read_file(kPage), ".SS " + subsection, ".S");
  return numbers_matching(text, std::regex(R"(\.TP\n\.B (\d+)\n)"));
}

std::string listed(const std::set<int>& numbers) {
  std::string text;
  for (int number : numbers) {
    text += ' ';
    text += std::to_string(number);
  }
  return text.empty() ? " (none)" : text;
}

std::set<int> missing_from(const std::set<int>& wanted, const std::set<int>& have) {
  std::set<int> missing;
  for (int number : wanted)
    if (!have.count(number)) missing.insert(number);
  return missing;
}

struct Rendered {
  int status = -1;
  std::string messages;
};

Rendered render(const std::string& command) {
  Rendered rendered;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return rendered;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) rendered.messages.append(buffer, n);
  rendered.status = pclose(pipe);
  return rendered;
}

TEST(ManualPage, RendersWithoutAWarning) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "groff is not installed; scripts/install-needs installs groff-base";
  // -ww turns every warning on; -z renders without printing the page.
  for (const char* width : {"", " -rLL=60n"}) {
    Rendered rendered =
        render(std::string("groff -man -Tutf8 -ww -z") + width + " '" + kPage + "'");
    EXPECT_EQ(rendered.status, 0) << width;
    EXPECT_EQ(rendered.messages, "") << width;
  }
}

TEST(ManualPage, HasTheUsualSections) {
  std::string page = quillmar::testing::read_file(kPage);
  for (const char* heading : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH FILES",
                              ".SH EXIT STATUS", ".SH DIAGNOSTICS", ".SH EXAMPLES", ".SH BUGS"})
    EXPECT_NE(page.find(std::string("\n") + heading + "\n"), std::string::npos) << heading;
}

// A step location added without documentation fails here, and so does
// documentation of a location that no longer exists.
void expect_every_step_location(const std::set<int>& documented, const std::string& where) {
  std::set<int> steps = step_locations();
  EXPECT_EQ(listed(missing_from(steps, documented)), " (none)")
      << "locations " << where << " does not list";
  EXPECT_EQ(listed(missing_from(documented, steps)), " (none)")
      << "locations " << where << " lists that the program does not have";
}

// The list of steps holds each location once, in order, with no gap: a step
// left out of it would go undocumented.
TEST(StepList, HoldsEveryLocationFromOneUp) {
  int expected = 1;
  for (quillmar::Step step : quillmar::kEveryStep) EXPECT_EQ(quillmar::location(step), expected++);
}

TEST(ManualPage, ListsEveryStepLocation) {
  expect_every_step_location(page_entries("Step locations"), "the manual page");
}

TEST(ManualPage, ListsEveryErrorNumberTheSourceReports) {
  std::set<int> reported = reported_error_numbers();
  std::set<int> page = page_entries("Error numbers");
  EXPECT_EQ(listed(missing_from(reported, page)), " (none)") << "missing from the manual page";
  EXPECT_EQ(listed(missing_from(page, reported)), " (none)") << "listed in the manual page only";
}

}  // namespace
