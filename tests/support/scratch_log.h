#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/reason_line.h"
#include "tests/support/run_quillmar.h"

namespace quillmar::testing {

// A received line as the mailer writes it, with the path from column 38 on.
inline std::string received_line(const std::string& path) {
  return "+ 22 Dec 13:00:01 BINK Received-ZMod " + path;
}

// The lines, each followed by CR LF.
inline std::string lines(const std::vector<std::string>& each) {
  std::string joined;
  for (const std::string& line : each) joined += line + "\r\n";
  return joined;
}

inline std::string marked_line(std::string line) {
  line[21] = 'k';
  return line;
}

// A scratch directory with a log in it, and the real binary run there.
class ScratchLogTest : public ::testing::Test {
 public:
  std::string at(const std::string& name) const { return dir / name; }

  // Writes a file, making its directories, with an old date.
  void put(const std::string& name, const std::string& bytes) {
    std::string path = at(name);
    auto slash = path.rfind('/');
    make_directory(path.substr(0, slash));
    write_file(path, bytes);
    set_old_date(path);
  }

  std::string get(const std::string& name) const { return read_file(at(name)); }
  // The same, for a check that goes on when the file is missing.
  std::string contents(const std::string& name) const {
    return exists(name) ? get(name) : "(no such file)";
  }
  bool exists(const std::string& name) const { return file_exists(at(name)); }
  bool redated(const std::string& name) const { return modification_time(at(name)) > kOldDate; }

  ProgramRun run(const std::vector<std::string>& arguments = {"bink.log"}) {
    return run_quillmar(dir.path(), arguments);
  }

  static constexpr time_t kOldDate = 978307200;  // the date set_old_date gives
  ScratchDirectory dir;
};

// The failure report as it reaches standard error without a terminal.
inline std::string report(int error, int location) {
  return "Error " + std::to_string(error) + "  at pgm-ctr: " + std::to_string(location) + " \n";
}

}  // namespace quillmar::testing
