/*
 * Runs the program in a forked child with its output and errors sent to two temporary files, then
 * reads them back once the child has ended. Files, unlike pipes, take any amount of text without
 * the parent reading along. When another user is asked for, the child switches identity first and
 * runs a copy placed under /tmp.
 */
#include "tests/support/run_quillmar.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "tests/support/files.h"

namespace quillmar::testing {

namespace {

// A copy of the program that another user can run: the checkout may lie
// where only its owner can reach it (root's home is 0700 on Debian).
class ReachableCopy {
 public:
  ReachableCopy() {
    std::string pattern = "/tmp/quillmar-program-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a directory for the copy");
    directory_ = pattern;
    path_ = directory_ + "/quillmar";
    std::filesystem::copy_file(QUILLMAR_BINARY, path_);
    namespace fs = std::filesystem;
    // mkdtemp makes the directory for its owner alone, so it has to be opened to others before
    // they can reach the program.
    fs::permissions(directory_, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  }
  ~ReachableCopy() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string directory_;
  std::string path_;
};

std::string program_for(const std::optional<RunAs>& as) {
  if (!as) return QUILLMAR_BINARY;
  // Made on the first run as another user, then shared by later ones and removed when the test
  // process exits.
  static ReachableCopy copy;
  return copy.path();
}

}  // namespace

ProgramRun run_quillmar(const std::string& directory, const std::vector<std::string>& arguments,
                        std::optional<RunAs> as) {
  char output_name[] = "/tmp/quillmar-out-XXXXXX";
  char errors_name[] = "/tmp/quillmar-err-XXXXXX";
  int output = mkstemp(output_name);
  int errors = mkstemp(errors_name);
  if (output < 0 || errors < 0) throw std::runtime_error("cannot make capture files");
  // The names go at once, but the files live on through their descriptors until these are closed.
  unlink(output_name);
  unlink(errors_name);
  std::vector<char*> argv;
  std::string program = program_for(as);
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
    // Groups change before the user, since giving up root first would take away the right to
    // change them.
    if (as && (setgroups(0, nullptr) != 0 || setresgid(as->group, as->group, as->group) != 0 ||
               setresuid(as->user, as->user, as->user) != 0))
      _exit(125);
    // Comes after the switch, so the new user's own rights decide whether the directory can be
    // entered. Statuses 125, 126 and 127 tell a failed switch, directory and start apart.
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
  // The child wrote through the same file offset, which now stands at the end of its text.
  lseek(output, 0, SEEK_SET);
  lseek(errors, 0, SEEK_SET);
  run.output = read_all(output);
  run.errors = read_all(errors);
  close(output);
  close(errors);
  return run;
}

}  // namespace quillmar::testing
