// The manual page renders cleanly, and the manual page and the README list
// every step location and every error number that the source can report, so
// that a sysop who sees "at pgm-ctr: 12" can look it up.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::string kSourceDir = QUILLMAR_SOURCE_DIR;
const std::string kPage = kSourceDir + "/docs/quillmar.1";
const std::string kReadme = kSourceDir + "/README.md";

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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

// The enum of driver/step.h, by number.
std::map<int, std::string> step_locations() {
  std::string header = read_text(kSourceDir + "/driver/step.h");
  std::size_t start = header.find("enum class Step");
  std::size_t end = header.find("};", start);
  EXPECT_NE(start, std::string::npos);
  std::string body = header.substr(start, end - start);
  std::map<int, std::string> steps;
  std::regex entry(R"((\w+)\s*=\s*(\d+)\s*,?)");
  for (std::sregex_iterator it(body.begin(), body.end(), entry), stop; it != stop; ++it)
    steps[std::stoi((*it)[2])] = (*it)[1];
  return steps;
}

std::set<int> numbers_of(const std::map<int, std::string>& steps) {
  std::set<int> numbers;
  for (const auto& [number, name] : steps) numbers.insert(number);
  return numbers;
}

// Every error number the source can report: the results of the translation
// tables, and the first argument of each stop_with_error call, written as a
// number or as a named constant of the same file.
std::set<int> reported_error_numbers() {
  std::set<int> numbers = numbers_matching(read_text(kSourceDir + "/driver/error_numbers.cc"),
                                           std::regex(R"(return\s+(\d+)\s*;)"));
  std::regex call(R"(stop_with_error\(\s*(\w+)\s*,)");
  for (const char* directory : {"driver", "received", "textfile"}) {
    for (const auto& file : std::filesystem::directory_iterator(kSourceDir + "/" + directory)) {
      if (file.path().extension() != ".cc") continue;
      std::string code = read_text(file.path());
      for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it) {
        std::string argument = (*it)[1];
        if (std::isdigit(static_cast<unsigned char>(argument[0]))) {
          numbers.insert(std::stoi(argument));
          continue;
        }
        std::smatch constant;
        std::regex definition("constexpr int " + argument + R"(\s*=\s*(\d+)\s*;)");
        if (std::regex_search(code, constant, definition)) numbers.insert(std::stoi(constant[1]));
      }
    }
  }
  return numbers;
}

// The tags of a man page list: ".TP" followed by ".B <number>".
std::set<int> page_entries(const std::string& subsection) {
  std::string text = section(read_text(kPage), ".SS " + subsection, ".S");
  return numbers_matching(text, std::regex(R"(\.TP\n\.B (\d+)\n)"));
}

// The first column of a README table: "| <number> |".
std::set<int> readme_rows(const std::string& heading) {
  std::string text = section(read_text(kReadme), "## " + heading, "## ");
  return numbers_matching(text, std::regex(R"((?:^|\n)\| (\d+) \|)"));
}

std::string listed(const std::set<int>& numbers) {
  std::string text;
  for (int number : numbers) text += " " + std::to_string(number);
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
  std::string page = read_text(kPage);
  for (const char* heading : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH FILES",
                              ".SH EXIT STATUS", ".SH DIAGNOSTICS", ".SH EXAMPLES", ".SH BUGS"})
    EXPECT_NE(page.find(std::string("\n") + heading + "\n"), std::string::npos) << heading;
}

// A location added to driver/step.h without documentation fails here, and so
// does documentation of a location that no longer exists.
void expect_every_step_location(const std::set<int>& documented, const std::string& where) {
  std::map<int, std::string> steps = step_locations();
  ASSERT_GT(steps.size(), 30u) << "driver/step.h did not parse";
  EXPECT_EQ(listed(missing_from(numbers_of(steps), documented)), " (none)")
      << "locations " << where << " does not list";
  EXPECT_EQ(listed(missing_from(documented, numbers_of(steps))), " (none)")
      << "locations " << where << " lists that driver/step.h does not have";
}

TEST(ManualPage, ListsEveryStepLocation) {
  expect_every_step_location(page_entries("Step locations"), "the manual page");
}

TEST(Readme, ListsEveryStepLocation) {
  expect_every_step_location(readme_rows("Step locations"), "the README");
}

TEST(ManualPageAndReadme, ListEveryErrorNumberTheSourceReports) {
  std::set<int> reported = reported_error_numbers();
  ASSERT_TRUE(reported.count(53) && reported.count(5)) << "the source did not parse";
  std::set<int> page = page_entries("Error numbers");
  std::set<int> readme = readme_rows("Error numbers");
  EXPECT_EQ(listed(missing_from(reported, page)), " (none)") << "missing from the manual page";
  EXPECT_EQ(listed(missing_from(page, reported)), " (none)") << "listed in the manual page only";
  EXPECT_EQ(listed(missing_from(reported, readme)), " (none)") << "missing from the README";
  EXPECT_EQ(listed(missing_from(readme, reported)), " (none)") << "listed in the README only";
}

}  // namespace
