// Says the short (8.3) name that the file system gives each file named:
//
//   short_name.exe PATH...
//
// one line each, in UTF-8; ends with 1 when a file has none.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!words) return 1;
  for (int i = 1; i < count; ++i) {
    wchar_t name[MAX_PATH];
    DWORD length = GetShortPathNameW(words[i], name, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    char text[MAX_PATH * 4];
    int size = WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(length), text, sizeof text,
                                   nullptr, nullptr);
    std::printf("%s\n", std::string(text, static_cast<std::size_t>(size)).c_str());
  }
  return 0;
}
