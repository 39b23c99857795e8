// The directories a run holds open between received lines: a line is
// followed to the directory its name gives when that line is reached, never
// to one the run held from an earlier line and that has since moved away.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "platform/posix/system_calls.h"
#include "tests/support/disk_pass_scenario.h"
#include "tests/support/files.h"
#include "tests/support/scratch_log.h"

namespace quillmar::testing {
namespace {

// What the test does once the journal has its first line: between the
// run's first received line and its second.
std::function<void()> between_lines;

bool is_journal(int fd) {
  return descriptor_target(fd).ends_with("/quillmar.log");
}

ssize_t write_then_act(int fd, const void* bytes, size_t count) {
  ssize_t written = real_system_calls().write(fd, bytes, count);
  if (between_lines && is_journal(fd)) std::exchange(between_lines, nullptr)();
  return written;
}

class HeldDirectories : public ScratchLogTest {
 public:
  ~HeldDirectories() override {
    between_lines = nullptr;
    restore_system_calls();
  }

  // Runs the pass in this process, `change` made between its two lines.
  PassRun run_changing(std::function<void()> change) {
    between_lines = std::move(change);
    system_calls.write = write_then_act;
    PassRun run = run_on_disk(dir.path(), "bink.log");
    restore_system_calls();
    EXPECT_FALSE(between_lines) << "the change was never made";
    return run;
  }

  void rename_entry(const std::string& from, const std::string& to) {
    ASSERT_EQ(rename(at(from).c_str(), at(to).c_str()), 0) << from;
  }
};

TEST_F(HeldDirectories, ALineReachesTheDirectoryItsNameGivesWhenTheLineIsReached) {
  struct Row {
    const char* name;
    std::function<void(HeldDirectories&)> change;
    int status;
    const char* redated;  // the file the second line re-dates, or none
  } rows[] = {
      {"another directory in its place",
       [](HeldDirectories& t) {
         t.rename_entry("in", "old");
         t.put("in/second.txt", "new");
       },
       0, "in/second.txt"},
      {"a link of the run's user in its place",
       [](HeldDirectories& t) {
         t.rename_entry("in", "old");
         t.put("elsewhere/second.txt", "linked");
         ASSERT_EQ(symlink("elsewhere", t.at("in").c_str()), 0);
       },
       0, "elsewhere/second.txt"},
      {"moved away, nothing in its place", [](HeldDirectories& t) { t.rename_entry("in", "old"); },
       76, nullptr},
      {"left as it is", [](HeldDirectories&) {}, 0, "in/second.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const char* entry : {"in", "old", "elsewhere", "quillmar.log"})
      std::filesystem::remove_all(at(entry));
    put("in/first.txt", "first");
    put("in/second.txt", "second");
    put("bink.log", lines({received_line("in\\first.txt"), received_line("in\\second.txt")}));
    PassRun run = run_changing([&] { row.change(*this); });
    EXPECT_EQ(run.status, row.status) << run.report;
    EXPECT_EQ(run.open_handles, 0);
    EXPECT_TRUE(redated(exists("old") ? "old/first.txt" : "in/first.txt"));
    if (exists("old")) {
      EXPECT_FALSE(redated("old/second.txt")) << "held past its move";
    }
    if (row.redated) {
      EXPECT_TRUE(redated(row.redated));
    }
  }
}

}  // namespace
}  // namespace quillmar::testing
