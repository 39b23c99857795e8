// A received file is looked at through a path-only handle and then opened
// for data. Through the kernel's directory of descriptors that open gives
// the very file looked at; where /proc is not the kernel's, the file is
// opened by its name again and must be the file looked at.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "failure/error_numbers.h"
#include "platform/posix/system_calls.h"
#include "tests/support/disk_pass_scenario.h"
#include "tests/support/files.h"
#include "tests/support/scratch_log.h"

namespace quillmar::testing {
namespace {

bool is_descriptor_directory(int fd) {
  std::string target = descriptor_target(fd);
  return target.starts_with("/proc/") && target.ends_with("/fd");
}

// /proc answered as an ordinary disk's directory.
int fstatfs_proc_as_disk(int fd, struct statfs* file_system) {
  int answer = real_system_calls().fstatfs(fd, file_system);
  if (answer == 0 && is_descriptor_directory(fd)) file_system->f_type = EXT4_SUPER_MAGIC;
  return answer;
}

// Set by a test: another file renamed over the received one just before it
// is opened for data, through /proc or by its name.
std::string replace_before_open_from;
std::string replace_before_open_to;

int openat_replacing(int directory, const char* path, int flags, mode_t mode) {
  bool for_data = (flags & O_ACCMODE) == O_RDWR && !(flags & O_CREAT);
  bool received = is_descriptor_directory(directory) || replace_before_open_to.ends_with(path);
  if (for_data && received && !replace_before_open_to.empty()) {
    EXPECT_EQ(rename(replace_before_open_from.c_str(), replace_before_open_to.c_str()), 0);
    replace_before_open_to.clear();
  }
  return real_system_calls().openat(directory, path, flags, mode);
}

class Reopen : public ScratchLogTest {
 public:
  ~Reopen() override {
    replace_before_open_to.clear();
    restore_system_calls();
  }

  PassRun run_in_process() {
    system_calls.openat = openat_replacing;
    PassRun run = run_on_disk(dir.path(), "bink.log");
    restore_system_calls();
    return run;
  }
};

TEST_F(Reopen, AFileOpenedByItsNameAgainMustBeTheFileLookedAt) {
  struct Row {
    const char* name;
    bool proc_as_disk;
    bool replaced;
    int status;
    bool marked;  // the line, and the file that lay under the name when the run began
  } rows[] = {
      {"through /proc", false, false, 0, true},
      {"through /proc, another file renamed over it", false, true, 0, true},
      {"by its name", true, false, 0, true},
      {"by its name, another file renamed over it", true, true,
       number(error_number(refused(Refusal::sharing_violation))), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(at("in"));
    std::filesystem::remove_all(at("quillmar.log"));
    put("in/received.txt", "received");
    put("in/other.txt", "other");
    std::string line = received_line("in\\received.txt");
    put("bink.log", lines({line}));
    if (row.replaced) {
      replace_before_open_from = at("in/other.txt");
      replace_before_open_to = at("in/received.txt");
    }
    if (row.proc_as_disk) system_calls.fstatfs = fstatfs_proc_as_disk;
    PassRun run = run_in_process();
    EXPECT_EQ(run.status, row.status) << run.report;
    EXPECT_EQ(run.open_handles, 0);
    EXPECT_EQ(contents("quillmar.log"), row.marked ? lines({marked_line(line)}) : "");
    EXPECT_EQ(get("bink.log"), lines({row.marked ? marked_line(line) : line}));
    // What lies under the name now: the other file, never re-dated, once replaced.
    EXPECT_EQ(redated("in/received.txt"), !row.replaced);
    EXPECT_EQ(get("in/received.txt"), row.replaced ? "other" : "received");
  }
}

}  // namespace
}  // namespace quillmar::testing
