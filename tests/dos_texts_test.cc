// The README of the DOS download is written for a DOS sysop: plain ASCII in
// lines that fit the screen, nothing of POSIX systems or of Windows alone,
// every file name one that DOS can hold (8.3), and every error number the
// program has, since a DOS sysop has no manual page.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "failure/error.h"
#include "failure/error_numbers.h"
#include "tests/support/files.h"
#include "tests/support/windows_texts.h"

namespace quillmar::testing {
namespace {

const std::string kReadme = std::string(QUILLMAR_SOURCE_DIR) + "/docs/dos/README.TXT";

// What a DOS text must not hold beyond what a Windows text must not: what
// only Windows has, and a file name longer than 8.3.
std::vector<std::string> dos_only_findings(const std::string& text) {
  static const std::regex windows_only(
      R"(\.exe\b|\bcd /d\b|\d>>?|%(date|time|errorlevel)%|\bschtasks\b|Task Scheduler|Notepad|)"
      R"(Program Files|\bconsole window\b|\bcode page\b|\bfolders?\b)",
      std::regex::icase);
  static const std::regex name(R"(([A-Za-z0-9_$~!#-]+)\.([A-Za-z0-9_$~!#-]+)(?![A-Za-z0-9]))");
  std::vector<std::string> findings;
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    std::smatch found;
    if (std::regex_search(line, found, windows_only))
      findings.push_back("line " + std::to_string(number) + ": Windows only: " + found.str());
    for (auto at = std::sregex_iterator(line.begin(), line.end(), name);
         at != std::sregex_iterator(); ++at) {
      bool digits_only = std::regex_match((*at)[1].str(), std::regex(R"(\d+)"));
      if (!digits_only && ((*at)[1].length() > 8 || (*at)[2].length() > 3))
        findings.push_back("line " + std::to_string(number) + ": not 8.3: " + at->str());
    }
  }
  return findings;
}

TEST(DosTexts, TheReadmeIsWrittenForDos) {
  std::string text = read_file(kReadme);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(listed_findings(windows_text_findings(text)), "(none)");
  EXPECT_EQ(listed_findings(dos_only_findings(text)), "(none)");
  // Kept with LF in the source; the download gets CR LF.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n"));
}

TEST(DosTexts, TheCheckFindsWhatIsNoDosText) {
  struct Case {
    const char* line;
    bool found;
  };
  const Case cases[] = {
      {"copy quillmar.exe into a folder", true},
      {"cd /d C:\\BBS", true},
      {"QUILLMAR BINKLEY.LOG 2>>ERRORS.TXT", true},
      {"echo %date% >>QMERRORS.TXT", true},
      {"in the Task Scheduler", true},
      {"C:\\BBS\\BINKLEY\\BINKLEY.LOG", false},
      {"the journal QUILLMAR.LOG", false},
      {"a log named C:\\LOGS\\BINKLEYTERM.LOG", true},  // nine letters
      {"the archive QUILLMAR.ZIPX", true},              // four
      {"BINKLEY.$$$ after a power cut", false},
      {"DOS 3.1 or later, 65,535 bytes", false},
      {"IF ERRORLEVEL 1 ECHO QUILLMAR stopped >>C:\\BBS\\QMERRORS.TXT", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dos_only_findings(std::string(c.line) + "\n").empty(), !c.found)
        << c.line << listed_findings(dos_only_findings(std::string(c.line) + "\n"));
}

TEST(DosTexts, TheReadmeListsEveryErrorNumber) {
  std::istringstream text(read_file(kReadme));
  std::set<int> listed;
  bool inside = false;
  std::regex entry(R"(^ {1,3}(\d+)   \S)");
  for (std::string line; std::getline(text, line);) {
    if (line == "Every error number") inside = true;
    if (line == "Exit status") inside = false;
    std::smatch found;
    if (inside && std::regex_search(line, found, entry)) listed.insert(std::stoi(found[1]));
  }
  std::set<int> reported;
  for (Error error : kEveryError) reported.insert(number(error));
  EXPECT_EQ(listed, reported);
}

}  // namespace
}  // namespace quillmar::testing
