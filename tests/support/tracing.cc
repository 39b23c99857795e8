/*
 * Starts the program under the tracing script in a child process and turns the way it ended into
 * one number. The command is put together from the run's options, with the script's options first,
 * then the trace file, the program and its arguments.
 */
#include "tests/support/tracing.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace quillmar::testing {

namespace {

std::vector<std::string> command_of(const TracedRun& run) {
  std::vector<std::string> command = {QUILLMAR_SOURCE_DIR "/tests/support/run-traced"};
  if (run.follow_forks) command.push_back("--follow-forks");
  if (!run.requests.empty()) command.insert(command.end(), {"--requests", run.requests});
  for (const std::string& injection : run.injections)
    command.insert(command.end(), {"--inject", injection});
  if (!run.path.empty()) command.insert(command.end(), {"--path", run.path});
  command.insert(command.end(), {run.trace, QUILLMAR_BINARY});
  command.insert(command.end(), run.arguments.begin(), run.arguments.end());
  return command;
}

// Moves a descriptor to `standard`, so that the program inherits no other.
void put_on(int descriptor, int standard) {
  // A descriptor already in its place must stay open, so it is not closed.
  if (descriptor < 0 || descriptor == standard) return;
  dup2(descriptor, standard);
  close(descriptor);
}

}  // namespace

pid_t start_traced(const TracedRun& run) {
  std::vector<std::string> command = command_of(run);
  // The pointers lead into the strings of `command`, which must stay unchanged until execv.
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t tracer = fork();
  if (tracer != 0) return tracer;
  setsid();
  // Comes before the opens, so a relative path for errors is taken from the run's directory.
  if (chdir(run.directory.c_str()) != 0) _exit(126);
  put_on(open("/dev/null", O_RDONLY), 0);
  put_on(open(run.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
  execv(argv[0], argv.data());
  _exit(127);
}

int run_traced(const TracedRun& run) {
  pid_t tracer = start_traced(run);
  return tracer < 0 ? -1 : exit_status(tracer);
}

int exit_status(pid_t tracer) {
  int status = 0;
  waitpid(tracer, &status, 0);
  // Signal 9, for example, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool have_strace() {
  return std::system("command -v strace >/dev/null 2>&1") == 0;
}

}  // namespace quillmar::testing
