/*
 * Checks a text line by line for what a Windows reader should not meet, and gathers the findings
 * as numbered messages. The text is cut at its line ends, and each line is tested for its bytes,
 * its length and a list of patterns. One line can give several findings, and an empty list means
 * that none of the tests struck.
 */
#include "tests/support/windows_texts.h"

#include <regex>

namespace quillmar::testing {

namespace {

// A line of 79 characters passes; one of 80 is reported.
constexpr std::size_t kLongestLine = 79;

// Words and phrases of POSIX systems that have no place in a text for a
// Windows sysop, each matched in any letter case.
const std::vector<std::regex>& posix_only() {
  // Compiled once, at the first call, and kept, since the patterns are run against every line.
  static const std::vector<std::regex> patterns = [] {
    const char* sources[] = {
        // Scheduling, locking and the shell.
        R"(\bcron(tab)?\b)", R"(\bflock\b)", R"(\bfcntl\b)", R"(\bleases?\b)", R"(\bumask\b)",
        R"(\bsetfacl\b)", R"(\bgetfacl\b)", R"(\bsudo\b)", R"(\bbash\b)", R"(/bin/sh\b)", R"(#!)",
        R"(\$\?)", R"(\bsignal\b)", R"(\bSIG[A-Z]{2,}\b)", R"(\btmux\b)", R"(\bterminal\b)",
        // Users, owners and modes.
        R"(\broot\b)", R"(\buid\b)", R"(\bgid\b)", R"(\bsetuid\b)", R"(set-user-ID)",
        R"(set-group-ID)", R"(\bsticky\b)", R"(\bchmod\b)", R"(\bchown\b)", R"(\bsetpriv\b)",
        R"(\bnobody\b)", R"(permission bits)", R"(owner-write)", R"(\bmode 0[0-7]{3}\b)",
        R"(\bcapabilit)", R"(extended attribute)", R"(access ACL)",
        // Links as POSIX makes them.
        R"(\bsymlinks?\b)", R"(\bln -s\b)", R"(\bhard links?\b)",
        // Requests and error names of POSIX systems.
        R"(\bstrace\b)", R"(\bO_[A-Z]+\b)", R"(\brenameat2\b)", R"(\bsyncfs\b)", R"(\bfstatfs\b)",
        R"(\bfsync\b)", R"(\bE(ACCES|PERM|NOENT|NOSPC|ROFS|IO|MFILE|NFILE|NOMEM|NXIO|NODEV)\b)",
        R"(\bE(DQUOT|FBIG|NAMETOOLONG|NOLCK|XDEV|ISDIR|NOTDIR|LOOP|BUSY|AGAIN)\b)",
        // The system and its places.
        R"(\bkernel\b)", R"(\b(proc|sys)fs\b)", R"(\bmount(ed)?\b)", R"(\bLinux\b)", R"(\bPOSIX\b)",
        R"(\bDebian\b)", R"(\bdpkg\b)", R"(\bapt\b)", R"(\bman\b)", R"(\bman page\b)",
        R"(\bgroff\b)", R"((^|[\s"'(=])/(srv|tmp|usr|etc|var|dev|proc|sys|home|opt|mnt)\b)",
        R"(\bthere are no drives\b)", R"(\bno drives\b)"};
    std::vector<std::regex> compiled;
    for (const char* source : sources)
      compiled.emplace_back(source, std::regex::ECMAScript | std::regex::icase);
    return compiled;
  }();
  return patterns;
}

std::string at_line(std::size_t number, const std::string& what) {
  return "line " + std::to_string(number) + ": " + what;
}

void look_at_line(const std::string& line, std::size_t number, std::vector<std::string>& findings) {
  for (std::size_t at = 0; at < line.size(); ++at) {
    // Where char is signed, bytes from 0x80 up would be negative; the cast makes the comparison
    // and the number reported run from 0 to 255.
    unsigned char byte = static_cast<unsigned char>(line[at]);
    if (byte < 0x20 || byte > 0x7E) {
      findings.push_back(at_line(number, "byte " + std::to_string(byte) + " at column " +
                                             std::to_string(at + 1) + " is not printable ASCII"));
      // One such byte a line is enough, so a line in another encoding does not flood the list. A
      // tab counts too, being below 0x20.
      break;
    }
  }
  if (line.size() > kLongestLine)
    findings.push_back(at_line(number, std::to_string(line.size()) + " characters"));
  // Each pattern reports its first match in the line at most, with the text it matched.
  for (const std::regex& pattern : posix_only()) {
    std::smatch found;
    if (std::regex_search(line, found, pattern))
      findings.push_back(at_line(number, "POSIX only: \"" + found.str() + "\" in: " + line));
  }
}

}  // namespace

std::vector<std::string> windows_text_findings(const std::string& text) {
  std::vector<std::string> findings;
  std::size_t number = 1;
  for (std::size_t start = 0; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Done before the checks, as a CR would otherwise count as an unprintable byte and add to the
    // length.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    look_at_line(line, number, findings);
    start = end + 1;
  }
  return findings;
}

std::string listed_findings(const std::vector<std::string>& findings) {
  std::string text;
  // Each finding starts with a newline, so the list begins on a line of its own when it follows
  // other text.
  for (const std::string& finding : findings) text += "\n" + finding;
  return text.empty() ? "(none)" : text;
}

}  // namespace quillmar::testing
