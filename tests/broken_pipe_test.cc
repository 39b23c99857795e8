// A report written to a pipe that nobody reads any more, as in
// `setsid quillmar /nonexistent 2>&1 | true`: the write fails quietly and the
// exit status is still the error number.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct Ended {
  bool exited = false;
  int status = -1;  // the exit status, or the signal that ended it
};

// Runs the program without a terminal, its standard error a pipe whose
// reader has gone.
Ended run_into_a_broken_pipe(const char* argument) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  close(ends[0]);
  pid_t child = fork();
  if (child == 0) {
    setsid();
    signal(SIGPIPE, SIG_DFL);  // whatever the test runner set
    int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, 0);
    dup2(nothing, 1);
    dup2(ends[1], 2);
    execl(QUILLMAR_BINARY, QUILLMAR_BINARY, argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  if (WIFEXITED(wait_status)) return {true, WEXITSTATUS(wait_status)};
  return {false, WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : -1};
}

TEST(BrokenPipe, AReportNobodyReadsEndsWithTheErrorNumber) {
  Ended ended = run_into_a_broken_pipe("/nonexistent");
  EXPECT_TRUE(ended.exited) << "ended by signal " << ended.status;
  EXPECT_EQ(ended.status, 53);
}

}  // namespace
