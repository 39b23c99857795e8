// The Windows build's journal under wine: another program appends to it
// while a run writes its own lines there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_quillmar.h"
#include "tests/support/scratch_log.h"
#include "tests/wine/background_program.h"
#include "tests/wine/wine_files.h"

namespace quillmar::testing {
namespace {

void append_to(const std::string& path, const std::string& bytes) {
  int file = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(file, 0) << path;
  EXPECT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(file);
}

// The run is held at the open of its second received file, after its first
// marked line went to the journal; another run appends a line of its own
// there meanwhile. Each of the run's writes lands at the journal's end, so
// the other line stays between the two.
TEST_F(WineFiles, EachJournalWriteLandsAtTheEndOfWhatOthersAppended) {
  put("in/a.txt", "aaa");
  put("in/b.txt", "bbb");
  std::vector<std::string> log = {received_line("in\\a.txt"), received_line("in\\b.txt")};
  put("bink.log", lines(log));
  std::string earlier = lines({marked_line(received_line("in/old.txt"))});
  put("quillmar.log", earlier);
  std::string other_run = lines({marked_line(received_line("elsewhere\\other.txt"))});

  PausedRun run(dir.path(), "b.txt", {"bink.log"});
  ASSERT_NE(run.next_pause(), "") << "the run ended before it opened in\\b.txt";
  EXPECT_EQ(get("quillmar.log"), earlier + lines({marked_line(log[0])}));
  append_to(at("quillmar.log"), other_run);
  run.go_on();
  ProgramRun done = run.finish();

  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.errors, "");
  EXPECT_EQ(get("quillmar.log"),
            earlier + lines({marked_line(log[0])}) + other_run + lines({marked_line(log[1])}));
  EXPECT_EQ(get("bink.log"), lines({marked_line(log[0]), marked_line(log[1])}));
}

}  // namespace
}  // namespace quillmar::testing
