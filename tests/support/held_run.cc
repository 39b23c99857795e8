#include "tests/support/held_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace quillmar::testing {

pid_t start_held_at(const std::string& directory, const char* request, long number,
                    int occurrence) {
  std::string delay =
      std::string(request) + ":delay_enter=2000000:when=" + std::to_string(occurrence);
  TracedRun held(directory);
  held.requests = request;
  held.injections = {delay};
  held.errors = "errors";
  return start_held(held, number);
}

pid_t start_held(const TracedRun& run, long number) {
  pid_t tracer = start_traced(run);
  if (tracer < 0) return -1;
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

}  // namespace quillmar::testing
