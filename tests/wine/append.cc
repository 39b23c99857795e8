// Appends lines to a log the way a mailer that is a Windows program does,
// for tests/reliability/mailer-race, until a file named STOP exists:
//
//   append.exe LOG SECONDS STOP
//
// Every SECONDS it opens LOG for appending, sharing reading and writing as
// the C runtime's fopen does, writes one line and closes the log. An open
// refused by sharing (QUILLMAR's last look denies writing for a moment) is
// tried again a millisecond later. The lines are the race script's own:
// every tenth records a received file, and columns 1 to 18 carry each
// line's number. A line counts once it is written whole. At the end it says
// on standard output how many lines it wrote, and on standard error how
// many opens were refused by sharing; on any other failure it says why on
// standard error and ends with 1.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string numbered_line(long number) {
  char line[96];
  if (number % 10 == 0)
    std::snprintf(line, sizeof line, "#%016ld BINK Received-ZMod inbound/file%ld.zip\r\n", number,
                  number % 20 + 1);
  else
    std::snprintf(line, sizeof line, "#%016ld BINK Transferring a file\r\n", number);
  return line;
}

bool exists(const char* name) {
  return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

// The log open for appending, after as many tries as sharing takes.
HANDLE open_log(const char* name, long& refused) {
  for (;;) {
    HANDLE log = CreateFileA(name, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) return log;
    ++refused;
    Sleep(1);
  }
}

bool append_line(HANDLE log, const std::string& line) {
  DWORD written = 0;
  return WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
         written == line.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: append.exe LOG SECONDS STOP\n");
    return 1;
  }
  DWORD pause = static_cast<DWORD>(std::atof(argv[2]) * 1000 + 0.5);
  long written = 0;
  long refused = 0;
  while (!exists(argv[3])) {
    HANDLE log = open_log(argv[1], refused);
    if (log == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "cannot open %s (%lu)\n", argv[1], GetLastError());
      return 1;
    }
    bool appended = append_line(log, numbered_line(written + 1));
    DWORD error = GetLastError();
    CloseHandle(log);
    if (!appended) {
      std::fprintf(stderr, "cannot append to %s (%lu)\n", argv[1], error);
      return 1;
    }
    ++written;
    Sleep(pause);
  }
  std::printf("%ld\n", written);
  std::fprintf(stderr, "%ld opens refused by sharing\n", refused);
  return 0;
}
