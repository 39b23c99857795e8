// Helpers for running the Windows build's file tests under wine: DOS paths
// for Linux ones, the environment that tells stage.exe what to do, and wine's
// own attrib.exe for the DOS attributes.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/letter_case.h"
#include "tests/support/files.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_log.h"

namespace quillmar::testing {

// Wine maps drive Z: to the Linux root.
inline std::string windows_path(const std::string& unix_path) {
  std::string path = "Z:" + unix_path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// Text as the Windows build writes it to standard error: every line ended
// by CR LF, as Windows programs end theirs.
inline std::string windows_lines(const std::string& text) {
  std::string lines;
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

// The failure report as it reaches standard error without a display.
inline std::string windows_report(int error, int location) {
  return windows_lines(report(error, location));
}

// Sets an environment variable for the runs made while it lives (stage.exe
// reads QUILLMAR_TAIL and QUILLMAR_STDOUT), then puts back what was there.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A program of the wine prefix's own (attrib, cmd) by its full path: a bare
// name is started through start.exe, which under load now and then fails to.
inline std::string wine_tool(const std::string& name) {
  return "C:\\windows\\system32\\" + name + ".exe";
}

// Runs a Windows program through the loader.
inline Finished run_wine_tool(const std::vector<std::string>& words) {
  std::vector<std::string> command = {"env", "WINEPREFIX=" QUILLMAR_WINE_PREFIX, "WINEDEBUG=-all",
                                      QUILLMAR_WINE};
  command.insert(command.end(), words.begin(), words.end());
  return run_command(command);
}

// What wine's attrib.exe says of a file: the attribute letters it lists
// (A, R, H, S), as the directory search reports them to a Windows program,
// and all it wrote, to show when the letters are not there.
struct Attributes {
  std::string letters;
  std::string said;
};

inline Attributes dos_attributes(const std::string& unix_path) {
  std::string path = windows_path(unix_path);
  Finished listing = run_wine_tool({wine_tool("attrib"), path});
  Attributes found{"", "status " + std::to_string(listing.status) + ": " + listing.output};
  std::size_t at = listing.output.find(path);
  if (listing.status != 0 || at == std::string::npos) return found;
  for (char c : listing.output.substr(0, at))
    if (c != ' ') found.letters += c;
  return found;
}

// Gives a file a DOS attribute ('R', 'H' or 'S') with attrib.exe, then lists
// what it has.
inline Attributes give_dos_attribute(const std::string& unix_path, char letter) {
  Finished set =
      run_wine_tool({wine_tool("attrib"), std::string("+") + letter, windows_path(unix_path)});
  Attributes found = dos_attributes(unix_path);
  found.said = "attrib +" + std::string(1, letter) + " status " + std::to_string(set.status) +
               ": " + set.output + "; then " + found.said;
  return found;
}

}  // namespace quillmar::testing
