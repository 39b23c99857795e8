// Programs that run beside the one under test: quillmar.exe left running while
// another run starts, and hold.exe holding a file open meanwhile.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/run_quillmar.h"

namespace quillmar::testing {

// A program started in `directory`, with its standard input and output as
// pipes to this object and its standard error gathered in a file. It ends
// when its input ends, at the latest when this object goes.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::string& directory, const std::vector<std::string>& command);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // One line of its standard output, without the line end; empty at the end.
  std::string read_line();
  // One line to its standard input.
  void write_line(const std::string& line);
  // Ends its input and waits for it: its exit status and what it wrote.
  ProgramRun finish();

 private:
  pid_t child_ = -1;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
};

// hold.exe holding a file open under wine, with the share mode and the
// access given as in hold.cc, until this object goes.
class HeldFile {
 public:
  HeldFile(const std::string& unix_path, const std::string& share, bool create = false,
           const std::string& access = "rw");
  // "held", or what hold.exe said instead.
  const std::string& said() const { return said_; }

 private:
  BackgroundProgram program_;
  std::string said_;
};

// quillmar.exe run in `directory` under pause.exe, which holds it at each
// open of a file whose name ends in `ending` (see pause.cc).
class PausedRun {
 public:
  PausedRun(const std::string& directory, const std::string& ending,
            const std::vector<std::string>& words);
  // The name the run is held at now; empty when it ended without another.
  std::string next_pause();
  void go_on();
  ProgramRun finish() { return program_.finish(); }

 private:
  BackgroundProgram program_;
};

}  // namespace quillmar::testing
