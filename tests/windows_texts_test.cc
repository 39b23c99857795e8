// The two texts of the Windows download, README.TXT and QUILLMAR.TXT, are
// written for a Windows sysop: plain ASCII, lines that fit Notepad and the
// console, nothing that only POSIX systems have. QUILLMAR.TXT lists every
// error number and step location the program has, and the Windows error
// codes as platform/win32/errors.cc turns them into error numbers.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "failure/error.h"
#include "failure/error_numbers.h"
#include "failure/step.h"
#include "platform/outcome.h"
#include "tests/support/files.h"
#include "tests/support/windows_texts.h"

namespace quillmar::testing {
namespace {

const std::string kSourceDir = QUILLMAR_SOURCE_DIR;
const std::string kReadme = kSourceDir + "/docs/windows/README.TXT";
const std::string kManual = kSourceDir + "/docs/windows/QUILLMAR.TXT";

TEST(WindowsTexts, AreWrittenForWindows) {
  for (const std::string& path : {kReadme, kManual}) {
    std::string text = read_file(path);
    ASSERT_FALSE(text.empty()) << path;
    EXPECT_EQ(listed_findings(windows_text_findings(text)), "(none)") << path;
    // Kept with LF in the source; the download gets CR LF.
    EXPECT_EQ(text.find('\r'), std::string::npos) << path;
    EXPECT_TRUE(text.ends_with("\n")) << path;
  }
}

// Each line a text might hold, and whether the check finds something in it.
TEST(WindowsTexts, TheCheckFindsWhatIsNoWindowsText) {
  struct Case {
    std::string line;
    bool found;
  };
  const Case cases[] = {
      {"30 5 * * *  cd /srv/bbs && quillmar binkley.log", true},
      {"A nightly Cron job", true},
      {"locked with flock(2) until it is removed", true},
      {"on Linux with a write lease", true},
      {"the umask of the mailer", true},
      {"QUILLMAR is often run by root", true},
      {"give it an ACL with setfacl", true},
      {"see the man page", true},
      {"ln -s /srv/dos c:", true},
      {"a file in /tmp", true},
      {"refused with EACCES", true},
      {"there are no drives: C: names nothing", true},
      {"a set-user-ID program", true},
      {"on the terminal", true},
      {"50 \xe2\x80\x93 70", true},          // an en dash in UTF-8
      {"caf\xe9", true},                     // Latin-1
      {"a\ttab", true},                      // a control byte
      {std::string(80, 'x'), true},          // one character too many
      {std::string(79, 'x'), false},         // as long as a line may be
      {std::string(79, 'x') + "\r", false},  // a CR LF line end is no character
      {"cd /d C:\\BBS && quillmar BINKLEY\\BINKLEY.LOG 2>>ERRORS.TXT", false},
      {"the journal QUILLMAR.LOG in the current directory", false},
      {"in the Task Scheduler, with the action Start a program", false},
      {"crontab -e", true},
      {"a micron, an acronym, a rooted tree", false},  // whole words only
  };
  for (const Case& c : cases)
    EXPECT_EQ(windows_text_findings(c.line + "\n").empty(), !c.found)
        << c.line << listed_findings(windows_text_findings(c.line + "\n"));
}

TEST(WindowsTexts, TheCheckNamesTheLineOfEachFinding) {
  std::vector<std::string> findings =
      windows_text_findings("fine\r\nrun it from cron\r\nfine\r\n" + std::string(81, 'x') + "\n");
  ASSERT_EQ(findings.size(), 2u) << listed_findings(findings);
  EXPECT_TRUE(findings[0].starts_with("line 2: POSIX only: \"cron\"")) << findings[0];
  EXPECT_EQ(findings[1], "line 4: 81 characters");
}

// The lines of the part of QUILLMAR.TXT under the heading `heading` (a line
// of its own), up to the next line at the heading's indent or less.
std::vector<std::string> manual_part(const std::string& heading) {
  std::istringstream text(read_file(kManual));
  std::vector<std::string> lines;
  std::size_t indent = heading.find_first_not_of(' ');
  bool inside = false;
  for (std::string line; std::getline(text, line);) {
    if (line == heading) {
      inside = true;
      continue;
    }
    std::size_t starts = line.find_first_not_of(' ');
    if (inside && starts != std::string::npos && starts <= indent) break;
    if (inside) lines.push_back(line);
  }
  EXPECT_TRUE(inside) << "QUILLMAR.TXT has no part " << heading;
  return lines;
}

// The numbers that start the entries of a list: "       51     At ...".
std::set<int> entry_numbers(const std::string& heading) {
  std::set<int> numbers;
  std::regex entry(R"(^       (\d+) {2,}\S)");
  for (const std::string& line : manual_part(heading)) {
    std::smatch found;
    if (std::regex_search(line, found, entry)) numbers.insert(std::stoi(found[1]));
  }
  return numbers;
}

std::string listed(const std::set<int>& numbers) {
  std::string text;
  for (int number : numbers) text += " " + std::to_string(number);
  return text.empty() ? " (none)" : text;
}

TEST(WindowsManual, ListsEveryErrorNumber) {
  std::set<int> reported;
  for (Error error : kEveryError) reported.insert(number(error));
  EXPECT_EQ(listed(entry_numbers("   Error numbers")), listed(reported));
}

TEST(WindowsManual, ListsEveryStepLocation) {
  std::set<int> steps;
  for (Step step : kEveryStep) steps.insert(location(step));
  EXPECT_EQ(listed(entry_numbers("   Step locations")), listed(steps));
}

// The outcome that platform/win32/errors.cc gives a code, by the names in
// its source: "case ERROR_X:" lines followed by "return refused(...)" or
// "return failed(...)".
struct Translation {
  std::map<std::string, std::string> outcome_of_code;  // "refused(Refusal::x)"
  std::string outcome_of_others;
};

Translation win32_translation() {
  std::istringstream source(read_file(kSourceDir + "/platform/win32/errors.cc"));
  Translation translation;
  std::vector<std::string> waiting;
  bool default_waits = false;
  std::regex code(R"(case (ERROR_\w+):)");
  std::regex outcome(R"(return ((refused|failed)\(\w+::\w+\)))");
  for (std::string line; std::getline(source, line);) {
    std::smatch found;
    if (std::regex_search(line, found, code)) {
      waiting.push_back(found[1]);
    } else if (line.find("default:") != std::string::npos) {
      default_waits = true;
    } else if (std::regex_search(line, found, outcome)) {
      for (const std::string& name : waiting) translation.outcome_of_code[name] = found[1];
      if (default_waits) translation.outcome_of_others = found[1];
      waiting.clear();
      default_waits = false;
    } else if (line.find("return {}") != std::string::npos) {
      waiting.clear();  // ERROR_SUCCESS
    }
  }
  return translation;
}

std::optional<int> number_of_outcome(const std::string& outcome) {
  static const std::map<std::string, Refusal> refusals = {
      {"file_not_found", Refusal::file_not_found},
      {"path_not_found", Refusal::path_not_found},
      {"too_many_open_files", Refusal::too_many_open_files},
      {"access_denied", Refusal::access_denied},
      {"not_enough_memory", Refusal::not_enough_memory},
      {"invalid_drive", Refusal::invalid_drive},
      {"remove_current_directory", Refusal::remove_current_directory},
      {"not_same_device", Refusal::not_same_device},
      {"no_more_files", Refusal::no_more_files},
      {"name_not_acceptable", Refusal::name_not_acceptable},
      {"medium_full", Refusal::medium_full},
      {"invalid_function", Refusal::invalid_function},
      {"invalid_handle", Refusal::invalid_handle},
      {"sharing_violation", Refusal::sharing_violation},
      {"other", Refusal::other},
  };
  static const std::map<std::string, MediumFailure> failures = {
      {"write_protected", MediumFailure::write_protected},
      {"unit_not_recognised", MediumFailure::unit_not_recognised},
      {"drive_not_ready", MediumFailure::drive_not_ready},
      {"command_not_recognised", MediumFailure::command_not_recognised},
      {"data_error", MediumFailure::data_error},
      {"bad_request_structure", MediumFailure::bad_request_structure},
      {"seek_error", MediumFailure::seek_error},
      {"unknown_medium_type", MediumFailure::unknown_medium_type},
      {"sector_not_found", MediumFailure::sector_not_found},
      {"out_of_paper", MediumFailure::out_of_paper},
      {"write_fault", MediumFailure::write_fault},
      {"read_fault", MediumFailure::read_fault},
      {"general_failure", MediumFailure::general_failure},
      {"other", MediumFailure::other},
  };
  std::smatch found;
  if (!std::regex_match(outcome, found, std::regex(R"((refused|failed)\((\w+)::(\w+)\))")))
    return std::nullopt;
  std::string name = found[3];
  if (found[1] == "refused") {
    auto refusal = refusals.find(name);
    if (refusal == refusals.end()) return std::nullopt;
    return number(platform_error_number(refusal->second));
  }
  auto failure = failures.find(name);
  if (failure == failures.end()) return std::nullopt;
  return number(medium_error_number(failure->second));
}

TEST(WindowsManual, GivesEachWindowsErrorCodeTheNumberTheProgramGives) {
  Translation translation = win32_translation();
  ASSERT_FALSE(translation.outcome_of_code.empty());
  ASSERT_FALSE(translation.outcome_of_others.empty()) << "no default in platform/win32/errors.cc";
  std::optional<int> others = number_of_outcome(translation.outcome_of_others);
  ASSERT_TRUE(others) << "the test does not know " << translation.outcome_of_others;

  std::map<std::string, int> documented;
  std::optional<int> documented_others;
  std::regex row(R"(^       (ERROR_\w+|every other code) +(\d+)$)");
  for (const std::string& line : manual_part("   Windows error codes")) {
    std::smatch found;
    if (!std::regex_match(line, found, row)) continue;
    if (found[1] == "every other code")
      documented_others = std::stoi(found[2]);
    else
      documented[found[1]] = std::stoi(found[2]);
  }
  EXPECT_EQ(documented_others, others) << "every other code";
  for (const auto& [code, outcome] : translation.outcome_of_code) {
    std::optional<int> given = number_of_outcome(outcome);
    ASSERT_TRUE(given) << "the test does not know " << outcome;
    auto row_of_code = documented.find(code);
    if (row_of_code == documented.end())
      ADD_FAILURE() << code << " (" << *given << ") is missing from QUILLMAR.TXT";
    else
      EXPECT_EQ(row_of_code->second, *given) << code;
  }
  // A code named in the manual that the source does not name falls to the
  // default.
  for (const auto& [code, documented_number] : documented) {
    if (!translation.outcome_of_code.count(code)) {
      EXPECT_EQ(documented_number, *others) << code;
    }
  }
}

}  // namespace
}  // namespace quillmar::testing
