/*
 * Turns the text of an strace log into requests that each carry the path of the file they act on.
 * Each line is matched, its arguments are split, and place() works out the file from a path
 * argument or from a table of open descriptors. That table is built up as the lines are read, by
 * opens, copies and closes, so requests must be taken in the order of the trace. Paths are worked
 * out from the text alone, without asking the file system.
 */
#include "tests/support/traced_requests.h"

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace quillmar::testing {

namespace {

// Requests whose first two arguments are a directory's descriptor and a
// name in it.
const std::set<std::string> kRelativeToDirectory = {
    "openat",     "openat2",    "newfstatat", "statx",    "faccessat",
    "faccessat2", "readlinkat", "unlinkat",   "mkdirat",  "fchownat",
    "fchmodat",   "utimensat",  "linkat",     "renameat", "renameat2"};
// Requests whose first argument is a path.
const std::set<std::string> kByPath = {"open",     "stat",      "lstat",     "access",
                                       "readlink", "unlink",    "truncate",  "getxattr",
                                       "setxattr", "lgetxattr", "listxattr", "removexattr"};
const std::set<std::string> kCopies = {"dup", "dup2", "dup3"};
const std::string kReopening = "/proc/self/fd/";

// Splits strace's argument text at its top-level commas.
std::vector<std::string> split_arguments(const std::string& text) {
  // Commas inside strings or brackets do not split: 3, "a,b", {x=1, y=2} gives three arguments.
  std::vector<std::string> arguments;
  std::string current;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      current += c;
      // Takes the escaped character along with its backslash, so that \" does not end the string;
      // `c` still holds the backslash at the next test.
      if (c == '\\' && i + 1 < text.size()) current += text[++i];
      if (c == '"') quoted = false;
      continue;
    }
    if (c == ',' && depth == 0) {
      arguments.push_back(current);
      current.clear();
      continue;
    }
    if (c == '"') quoted = true;
    if (c == '{' || c == '[' || c == '(') ++depth;
    if (c == '}' || c == ']' || c == ')') --depth;
    // Drops the blanks that follow a comma, but keeps those within an argument.
    if (!current.empty() || c != ' ') current += c;
  }
  if (!current.empty()) arguments.push_back(current);
  return arguments;
}

bool is_string(const std::string& argument) {
  // Looks only at the opening quote, because strace puts dots after the closing one when it cuts a
  // string short.
  return argument.size() >= 2 && argument.front() == '"';
}

std::string unquoted(const std::string& argument) {
  std::string text;
  // The last quote ends the text, so dots after a shortened string are left out.
  std::size_t end = argument.rfind('"');
  for (std::size_t i = 1; i < end; ++i) {
    if (argument[i] == '\\' && i + 1 < end) ++i;
    text += argument[i];
  }
  return text;
}

// Maps descriptors, kept as the text strace prints, to the paths they were opened on. A descriptor
// it does not know gives "".
class DescriptorTable {
 public:
  explicit DescriptorTable(std::string cwd) : cwd_(std::move(cwd)) {}

  // The file that a name given relative to a directory's descriptor reaches.
  std::string resolve(const std::string& directory, const std::string& name) const {
    if (name.starts_with(kReopening)) return file_of(name.substr(kReopening.size()));
    // A number in the directory of descriptors reopens what it holds.
    if (directory != "AT_FDCWD" && file_of(directory) + "/" == kReopening) return file_of(name);
    // An absolute name disregards the directory; AT_FDCWD stands for the program's current
    // directory.
    std::filesystem::path base = name.starts_with('/') ? std::filesystem::path("/")
                                 : directory == "AT_FDCWD"
                                     ? std::filesystem::path(cwd_)
                                     : std::filesystem::path(file_of(directory));
    // The directory's descriptor is unknown, so the file is left empty instead of becoming a
    // relative path.
    if (base.empty()) return "";
    std::filesystem::path path = base / name;
    // With cwd /work, the name ./logs/../bink.log gives /work/bink.log. Symbolic links are not
    // followed. The trailing slash goes so that a directory has one spelling.
    std::string normal = path.lexically_normal().string();
    if (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
    return normal;
  }

  std::string file_of(const std::string& descriptor) const {
    auto found = files_.find(descriptor);
    return found == files_.end() ? "" : found->second;
  }

  void opened(const std::string& descriptor, const std::string& file) { files_[descriptor] = file; }
  void closed(const std::string& descriptor) { files_.erase(descriptor); }

 private:
  std::string cwd_;
  std::map<std::string, std::string> files_;
};

std::string returned_descriptor(const TracedRequest& request) {
  // strace may add an explanation after a blank, so only the first word is the number; "?" means
  // that no value was returned.
  std::string result = request.result.substr(0, request.result.find(' '));
  return request.failed() || result == "?" ? "" : result;
}

// Finds the file first and changes the table afterwards, so that a close still names the file its
// descriptor stood for.
void place(TracedRequest& request, DescriptorTable& table) {
  const std::vector<std::string>& a = request.arguments;
  const std::string& name = request.name;
  if (kRelativeToDirectory.contains(name) && a.size() >= 2 && is_string(a[1])) {
    request.file = table.resolve(a[0], unquoted(a[1]));
    if ((name == "renameat" || name == "renameat2" || name == "linkat") && a.size() >= 4) {
      // The first pair of arguments is the source; the second then replaces it as the file acted
      // on.
      request.from = request.file;
      request.file = table.resolve(a[2], unquoted(a[3]));
    }
  } else if (name == "rename" && a.size() >= 2) {
    request.from = table.resolve("AT_FDCWD", unquoted(a[0]));
    request.file = table.resolve("AT_FDCWD", unquoted(a[1]));
  } else if (kByPath.contains(name) && !a.empty() && is_string(a[0])) {
    request.file = table.resolve("AT_FDCWD", unquoted(a[0]));
  } else if (!a.empty()) {
    request.file = table.file_of(a[0]);
  }
  std::string made = returned_descriptor(request);
  bool opens = name == "open" || name == "openat" || name == "openat2";
  bool copies =
      kCopies.contains(name) || (name == "fcntl" && a.size() >= 2 && a[1].starts_with("F_DUPFD"));
  // For a copy, request.file is the file of the descriptor copied, so both numbers now stand for
  // it. An older entry under the new number is replaced, as dup2 does.
  if (!made.empty() && (opens || copies)) table.opened(made, request.file);
  // The system may give the number out again, so its entry goes; a failed close leaves it.
  if (name == "close" && !request.failed() && !a.empty()) table.closed(a[0]);
}

}  // namespace

// Compares whole words: O_RDWR|O_CREAT holds O_CREAT but not O_CR. Strings are passed over, so a
// file name that looks like a flag does not count.
bool TracedRequest::has_flag(const std::string& flag) const {
  static const std::regex word("[A-Z0-9_]+");
  for (const std::string& argument : arguments) {
    if (is_string(argument)) continue;
    for (std::sregex_iterator it(argument.begin(), argument.end(), word), end; it != end; ++it)
      if (it->str() == flag) return true;
  }
  return false;
}

std::vector<TracedRequest> traced_requests(const std::string& trace, const std::string& cwd) {
  // "1234  name(arguments) = result", the process number only under -f.
  static const std::regex line(R"(^(?:\d+ +)?(\w+)\((.*)\) += (.*)$)");
  DescriptorTable table(cwd);
  std::vector<TracedRequest> requests;
  std::istringstream lines(trace);
  for (std::string text; std::getline(lines, text);) {
    std::smatch match;
    // Lines of another shape, such as signals and exit notices, are skipped.
    if (!std::regex_match(text, match, line)) continue;
    TracedRequest request{match[1], split_arguments(match[2]), match[3], "", ""};
    place(request, table);
    requests.push_back(std::move(request));
  }
  return requests;
}

}  // namespace quillmar::testing
