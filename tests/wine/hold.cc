// Holds a file open, as another program would while QUILLMAR runs, until its
// standard input ends:
//
//   hold.exe FILE SHARE [new|existing] [ACCESS]
//
// SHARE is the share mode: "none", or any of the letters r, w and d, for
// sharing reading, writing and deleting. ACCESS is what the file is opened
// for: "rw", reading and writing, as a mailer opens its log (the default);
// "r", reading only, as a viewer does; "a", appending only; "attributes",
// its attributes only, as a directory listing does; "view", a read-only
// view of it mapped into memory, its handles then closed, as a program that
// maps the file does. With "new" the
// file is created, and must not exist, as a run creates its copy. Says
// "held" on standard output once the file is open; otherwise says why not
// and ends with 1.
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

DWORD access_rights(const std::string& access) {
  if (access == "r" || access == "view") return GENERIC_READ;
  if (access == "attributes") return FILE_READ_ATTRIBUTES;
  if (access == "a") return FILE_APPEND_DATA;
  return GENERIC_READ | GENERIC_WRITE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::printf("usage: hold.exe FILE SHARE [new|existing] [ACCESS]\n");
    return 1;
  }
  bool create = argc > 3 && std::string(argv[3]) == "new";
  DWORD rights = access_rights(argc > 4 ? argv[4] : "rw");
  HANDLE file = CreateFileA(argv[1], rights, share_mode(argv[2]), nullptr,
                            create ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("cannot open %s (%lu)\n", argv[1], GetLastError());
    return 1;
  }
  const void* view = nullptr;
  if (argc > 4 && std::string(argv[4]) == "view") {
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (mapping) CloseHandle(mapping);
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (!view) {
      std::printf("cannot map %s (%lu)\n", argv[1], GetLastError());
      return 1;
    }
  }
  std::printf("held\n");
  std::fflush(stdout);
  char byte;
  DWORD read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr) && read > 0) {
  }
  if (view) UnmapViewOfFile(view);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return 0;
}
