// Holds a file open, as another program would while QUILLMAR runs, until its
// standard input ends:
//
//   hold.exe FILE SHARE [new]
//
// SHARE is the share mode: "none", or any of the letters r, w and d, for
// sharing reading, writing and deleting. The file is opened for reading and
// writing, as a mailer opens its log; with "new" it is created, and must not
// exist, as a run creates its copy. Says "held" on standard output once the
// file is open; otherwise says why not and ends with 1.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

DWORD share_mode(const std::string& letters) {
  DWORD share = 0;
  for (char letter : letters) {
    if (letter == 'r') share |= FILE_SHARE_READ;
    if (letter == 'w') share |= FILE_SHARE_WRITE;
    if (letter == 'd') share |= FILE_SHARE_DELETE;
  }
  return share;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::printf("usage: hold.exe FILE SHARE [new]\n");
    return 1;
  }
  bool create = argc > 3 && std::string(argv[3]) == "new";
  HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, share_mode(argv[2]), nullptr,
                            create ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("cannot open %s (%lu)\n", argv[1], GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  char byte;
  DWORD read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr) && read > 0) {
  }
  CloseHandle(file);
  return 0;
}
