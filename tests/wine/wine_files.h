// The fixture of the Windows build's file tests: a scratch directory, and
// quillmar.exe run there under wine without a console.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_quillmar.h"
#include "tests/support/scratch_log.h"
#include "tests/wine/support_wine.h"

namespace quillmar::testing {

// quillmar.exe run in the scratch directory with its standard output
// redirected to a file elsewhere, as "> file" in the command shell does it.
class WineFiles : public ScratchLogTest {
 protected:
  ProgramRun run(const std::vector<std::string>& words = {"bink.log"}) {
    return run_in(dir.path(), words);
  }

  ProgramRun run_in(const std::string& directory, const std::vector<std::string>& words) {
    std::string captured = elsewhere / "stdout.txt";
    ScopedVariable redirect("QUILLMAR_STDOUT", windows_path(captured));
    ProgramRun run = run_quillmar(directory, words);
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(file_exists(captured)) << "stage.exe did not redirect standard output";
    if (file_exists(captured)) {
      EXPECT_EQ(read_file(captured), "");
    }
    return run;
  }

  std::string dos(const std::string& name) const { return windows_path(at(name)); }

  // "@" in a case stands for the scratch directory as a DOS path.
  std::string filled_in(std::string text) const {
    std::size_t at = text.find('@');
    if (at != std::string::npos) text.replace(at, 1, dos(""));
    return text;
  }

  ScratchDirectory elsewhere;
};

}  // namespace quillmar::testing
