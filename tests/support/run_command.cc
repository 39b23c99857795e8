/*
 * Forks, runs the program with its standard output on a pipe, reads that pipe to its end and then
 * collects the exit status.
 */
#include "tests/support/run_command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace quillmar::testing {

Finished run_command(const std::vector<std::string>& arguments) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("cannot make a pipe");
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) {
    dup2(pipe_ends[1], 1);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    unsetenv("TMUX");  // a test run inside tmux starts a server of its own all the same
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // While the parent holds a write end open, the read loop below never sees the end of the output.
  close(pipe_ends[1]);
  Finished finished;
  char buffer[4096];
  ssize_t n;
  // Reading comes before waiting: a child that fills the pipe would otherwise block, and waitpid
  // with it.
  while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
    finished.output.append(buffer, static_cast<std::size_t>(n));
  close(pipe_ends[0]);
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  finished.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return finished;
}

}  // namespace quillmar::testing
