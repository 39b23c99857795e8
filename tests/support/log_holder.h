#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/files.h"

namespace quillmar::testing {

// Another program, as a mailer is, holding the log open for appending
// while it lives; made once the program has the log open.
class LogHolder {
 public:
  explicit LogHolder(const std::string& log) {
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sh", "sh", "-c", ("exec 3>>'" + log + "'; exec sleep 30").c_str(), nullptr);
      _exit(127);
    }
    std::string fd = "/proc/" + std::to_string(pid_) + "/fd/3";
    for (int i = 0; i < 500 && !file_exists(fd); ++i) usleep(10000);
  }
  ~LogHolder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  LogHolder(const LogHolder&) = delete;
  LogHolder& operator=(const LogHolder&) = delete;

 private:
  pid_t pid_;
};

}  // namespace quillmar::testing
