#include "tests/support/held_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace quillmar::testing {

pid_t start_held_at(const std::string& directory, const char* request, long number,
                    int occurrence) {
  pid_t tracer = fork();
  if (tracer < 0) return -1;
  if (tracer == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, 0);
    dup2(open("errors", O_WRONLY | O_CREAT, 0644), 2);
    setsid();
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // LeakSanitizer cannot work under ptrace
    std::string trace = std::string("trace=") + request;
    std::string inject = std::string("inject=") + request +
                         ":delay_enter=2000000:when=" + std::to_string(occurrence);
    execlp("strace", "strace", "-o", "/dev/null", "-e", trace.c_str(), "-e", inject.c_str(),
           QUILLMAR_BINARY, "bink.log", nullptr);
    _exit(127);
  }
  // Every traced request stops the program for a moment at its entry; only
  // the held one stops it for long. So it sits there once the same request,
  // with the same arguments, is seen on several looks a while apart.
  auto request_now = [](pid_t pid) {
    std::ifstream now("/proc/" + std::to_string(pid) + "/syscall");
    std::string line;
    std::getline(now, line);
    return line;
  };
  auto is_number = [number](const std::string& line) {
    return line.starts_with(std::to_string(number) + " ");
  };
  std::string seen;
  int looks = 0;
  for (int i = 0; i < 1000; ++i, usleep(5000)) {
    std::ifstream children("/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) +
                           "/children");
    pid_t child = 0;
    std::string now = children >> child ? request_now(child) : std::string();
    looks = is_number(now) && now == seen ? looks + 1 : 0;
    seen = now;
    if (looks == 10) return tracer;
  }
  kill(tracer, SIGKILL);
  waitpid(tracer, nullptr, 0);
  return -1;
}

int exit_status(pid_t tracer) {
  int status = 0;
  waitpid(tracer, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool have_strace() {
  return std::system("command -v strace >/dev/null 2>&1") == 0;
}

}  // namespace quillmar::testing
