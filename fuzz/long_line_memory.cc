// Runs the whole program on the real file system over a log that is one line
// without a carriage return, 100 MB by default, ended by an end-of-file mark
// (so that the run writes a new log, which a log with nothing to mark and no
// mark would not need), and reports its peak resident memory. Fails when the
// run does not complete, when the new log is not the line with CR LF added in
// place of the mark, or when the peak grew by more than the limit during the
// run: a pass that held the line, or the log, would grow by the size of the
// log.
//
// Usage: long_line_memory [megabytes [limit in MiB]]
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "driver/program.h"
#include "platform/posix/file_system.h"
#include "tests/support/memory_display.h"
#include "tests/support/memory_error_output.h"

namespace {

constexpr std::size_t kChunk = 1 << 20;

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Letters and line feeds, which never end a line on their own.
std::string chunk() {
  std::string bytes(kChunk, 'x');
  for (std::size_t i = 0; i < kChunk; ++i) bytes[i] = i % 61 == 60 ? '\n' : 'a' + i % 26;
  return bytes;
}

bool new_log_is_old_plus_line_end(const std::string& path, std::uint64_t chunks) {
  std::ifstream in(path, std::ios::binary);
  std::string expected = chunk();
  std::string got(kChunk, '\0');
  for (std::uint64_t i = 0; i < chunks; ++i) {
    if (!in.read(got.data(), kChunk) || got != expected) return false;
  }
  char end[3] = {};
  in.read(end, 3);
  return in.gcount() == 2 && end[0] == '\r' && end[1] == '\n';
}

int fail(const char* what) {
  std::fprintf(stderr, "long_line_memory: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100;
  long limit_kib = (argc > 2 ? std::strtol(argv[2], nullptr, 10) : 16) * 1024;
  char directory[] = "/tmp/quillmar-long-line-XXXXXX";
  if (!mkdtemp(directory) || chdir(directory) != 0) return fail("no scratch directory");
  {
    std::ofstream log("BINKLEY.LOG", std::ios::binary);
    std::string bytes = chunk();
    for (std::uint64_t i = 0; i < megabytes; ++i) log.write(bytes.data(), kChunk);
    log.put('\x1a');
    if (!log.flush()) return fail("cannot write the log");
  }

  long before = peak_kib();
  int status;
  {
    quillmar::PosixFileSystem fs;
    quillmar::MemoryDisplay display(80, 25, quillmar::Position{25, 1});
    quillmar::MemoryErrorOutput plain;
    status = quillmar::run_program("BINKLEY.LOG", fs, display, plain);
    if (status != 0) std::fprintf(stderr, "%s", plain.text().c_str());
  }
  long after = peak_kib();

  bool intact = status == 0 && new_log_is_old_plus_line_end("BINKLEY.LOG", megabytes);
  bool leftover = access("BINKLEY.$$$", F_OK) == 0;
  unlink("BINKLEY.LOG");
  unlink("BINKLEY.$$$");
  unlink("quillmar.log");
  if (chdir("/") == 0) rmdir(directory);

  std::printf(
      "log of %llu MiB, one line without a carriage return: status %d; peak RSS %ld KiB "
      "before the run, %ld KiB after (grew by %ld KiB, limit %ld KiB)\n",
      static_cast<unsigned long long>(megabytes), status, before, after, after - before, limit_kib);
  if (status != 0) return fail("the run did not complete");
  if (!intact) return fail("the new log is not the line followed by CR LF");
  if (leftover) return fail("the temporary log was left behind");
  if (after - before > limit_kib) return fail("memory grew with the length of the line");
  return 0;
}
