/*
 * Runs a command as a child process that a test can talk to line by line while other programs run.
 * The constructor forks with pipes on standard input and output, read_line and write_line carry
 * the exchange, and finish closes the input, collects what is left and reaps the child. HeldFile
 * and PausedRun are thin layers that build a wine command line and interpret the helper's first
 * word.
 */
#include "tests/wine/background_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/files.h"
#include "tests/wine/support_wine.h"

namespace quillmar::testing {

BackgroundProgram::BackgroundProgram(const std::string& directory,
                                     const std::vector<std::string>& command) {
  int input[2];
  int output[2];
  char errors_name[] = "/tmp/quillmar-background-XXXXXX";
  errors_ = mkstemp(errors_name);
  if (errors_ < 0 || pipe(input) != 0 || pipe(output) != 0)
    throw std::runtime_error("cannot make pipes for a background program");
  // The name goes at once; the open descriptor keeps the file alive, so nothing is left in /tmp.
  unlink(errors_name);
  // execvp wants writable char pointers, so they point into these copies, which must outlive argv.
  std::vector<std::string> copies = command;
  std::vector<char*> argv;
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  child_ = fork();
  if (child_ < 0) throw std::runtime_error("cannot fork");
  if (child_ == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    dup2(errors_, 2);
    // Were input[1] left open here, the child would hold its own input open and never see its end.
    for (int fd : {input[0], input[1], output[0], output[1], errors_}) close(fd);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // With output[1] still open here, reading the output would never reach an end.
  close(input[0]);
  close(output[1]);
  input_ = input[1];
  output_ = output[0];
}

BackgroundProgram::~BackgroundProgram() {
  if (child_ > 0) finish();
}

std::string BackgroundProgram::read_line() {
  std::string line;
  // Byte by byte, so that nothing past the line end is taken from later reads or from finish.
  char c;
  while (read(output_, &c, 1) == 1 && c != '\n') line += c;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void BackgroundProgram::write_line(const std::string& line) {
  std::string text = line + "\n";
  if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("cannot write to a background program");
}

ProgramRun BackgroundProgram::finish() {
  ProgramRun run;
  // A second call, such as the destructor's after an explicit finish, gives an empty run.
  if (child_ <= 0) return run;
  close(input_);
  // Drained before waitpid, as a child blocked on a full pipe would not exit.
  run.output = read_all(output_);
  close(output_);
  int wait_status = 0;
  waitpid(child_, &wait_status, 0);
  child_ = -1;
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  // The child wrote through the same file offset, which now stands after its last byte.
  lseek(errors_, 0, SEEK_SET);
  run.errors = read_all(errors_);
  close(errors_);
  return run;
}

HeldFile::HeldFile(const std::string& unix_path, const std::string& share, bool create,
                   const std::string& access)
    : program_("/", {"env", "WINEPREFIX=" QUILLMAR_WINE_PREFIX, "WINEDEBUG=-all", QUILLMAR_WINE,
                     QUILLMAR_HOLD_PROGRAM, windows_path(unix_path), share,
                     create ? "new" : "existing", access}),
      said_(program_.read_line()) {}

namespace {

std::vector<std::string> paused_command(const std::string& ending,
                                        const std::vector<std::string>& words) {
  std::vector<std::string> command = {"env",
                                      "WINEPREFIX=" QUILLMAR_WINE_PREFIX,
                                      "WINEDEBUG=-all",
                                      QUILLMAR_WINE,
                                      QUILLMAR_PAUSE_PROGRAM,
                                      ending,
                                      QUILLMAR_WINDOWS_PROGRAM};
  command.insert(command.end(), words.begin(), words.end());
  return command;
}

}  // namespace

PausedRun::PausedRun(const std::string& directory, const std::string& ending,
                     const std::vector<std::string>& words)
    : program_(directory, paused_command(ending, words)) {}

std::string PausedRun::next_pause() {
  std::string said = program_.read_line();
  constexpr std::string_view kPaused = "paused ";
  // "paused BINK.LOG" gives "BINK.LOG"; any other line gives an empty name, as the end of output
  // does.
  return said.starts_with(kPaused) ? said.substr(kPaused.size()) : "";
}

void PausedRun::go_on() {
  program_.write_line("");
}

}  // namespace quillmar::testing
