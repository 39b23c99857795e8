#include "tests/support/run_quillmar.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace quillmar::testing {

namespace {

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

}  // namespace

ProgramRun run_quillmar(const std::string& directory, const std::vector<std::string>& arguments,
                        std::optional<RunAs> as) {
  char output_name[] = "/tmp/quillmar-out-XXXXXX";
  char errors_name[] = "/tmp/quillmar-err-XXXXXX";
  int output = mkstemp(output_name);
  int errors = mkstemp(errors_name);
  if (output < 0 || errors < 0) throw std::runtime_error("cannot make capture files");
  unlink(output_name);
  unlink(errors_name);
  std::vector<char*> argv;
  std::string program = QUILLMAR_BINARY;
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) {
    setsid();
    int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, 0);
    dup2(output, 1);
    dup2(errors, 2);
    if (as && (setgroups(0, nullptr) != 0 || setresgid(as->group, as->group, as->group) != 0 ||
               setresuid(as->user, as->user, as->user) != 0))
      _exit(125);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int wait_status = 0;
  rusage usage{};
  wait4(child, &wait_status, 0, &usage);
  ProgramRun run;
  run.peak_kib = usage.ru_maxrss;
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  lseek(output, 0, SEEK_SET);
  lseek(errors, 0, SEEK_SET);
  run.output = read_all(output);
  run.errors = read_all(errors);
  close(output);
  close(errors);
  return run;
}

}  // namespace quillmar::testing
