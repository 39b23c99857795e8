// Sets the stage in the Win32 console for the program under test, then runs
// it there and gives its exit status:
//
//   stage.exe PROGRAM [WORD...]
//
// The command line is PROGRAM and the words with single blanks between, as a
// DOS command line is typed; QUILLMAR_TAIL, when set, is the exact tail
// instead. Both are taken and handed on wide, so that every character
// reaches the program as it was given. QUILLMAR_FILL="H;L,C;B,B..." first
// writes "old line N" on lines 1 to H of the window, but for the lines B, and
// leaves the cursor at line L, column C. QUILLMAR_STDOUT names a file that
// receives the program's standard output, redirected the way the command
// shell does it. QUILLMAR_ATTRIBUTES names a file that receives, after the
// program has ended, the attribute of every cell of the window: two hex
// digits a cell, a line of text a line of the window. QUILLMAR_NO_WINDOW,
// when set, starts the program with a console of its own that has no window,
// as Task Scheduler and programs without a console of their own start a
// console program. QUILLMAR_STAGE_STARTED names a file that it creates
// first of all, so that the script that starts it can tell a start that wine
// itself failed from a run of the program.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::vector<int> numbers(const std::string& text) {
  std::vector<int> found;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) found.push_back(std::atoi(text.substr(at, end - at).c_str()));
    at = end + 1;
  }
  return found;
}

void fill_console(const std::string& fill) {
  std::size_t first = fill.find(';');
  std::size_t second = fill.find(';', first + 1);
  int height = std::atoi(fill.substr(0, first).c_str());
  std::vector<int> cursor = numbers(fill.substr(first + 1, second - first - 1));
  std::vector<int> blank =
      second == std::string::npos ? std::vector<int>{} : numbers(fill.substr(second + 1));
  HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  GetConsoleScreenBufferInfo(out, &info);
  for (int line = 1; line <= height; ++line) {
    bool empty = false;
    for (int b : blank) empty = empty || b == line;
    if (empty) continue;
    std::string text = "old line " + std::to_string(line);
    COORD at{info.srWindow.Left, static_cast<SHORT>(info.srWindow.Top + line - 1)};
    DWORD done = 0;
    WriteConsoleOutputCharacterA(out, text.data(), static_cast<DWORD>(text.size()), at, &done);
  }
  COORD at{static_cast<SHORT>(info.srWindow.Left + cursor.at(1) - 1),
           static_cast<SHORT>(info.srWindow.Top + cursor.at(0) - 1)};
  SetConsoleCursorPosition(out, at);
  CloseHandle(out);
}

void save_attributes(const std::string& path) {
  HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  GetConsoleScreenBufferInfo(out, &info);
  int width = info.srWindow.Right - info.srWindow.Left + 1;
  std::string text;
  for (SHORT line = info.srWindow.Top; line <= info.srWindow.Bottom; ++line) {
    std::vector<WORD> attributes(static_cast<std::size_t>(width));
    DWORD done = 0;
    ReadConsoleOutputAttribute(out, attributes.data(), static_cast<DWORD>(width),
                               COORD{info.srWindow.Left, line}, &done);
    for (WORD attribute : attributes) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02x", attribute & 0xff);
      text += digits;
    }
    text += '\n';
  }
  CloseHandle(out);
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
}

// Says that wine did start this program.
void mark_started() {
  if (variable("QUILLMAR_STAGE_STARTED").empty()) return;
  HANDLE marker = CreateFileA(variable("QUILLMAR_STAGE_STARTED").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
}

}  // namespace

int main() {
  mark_started();
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) {
    std::fprintf(stderr, "usage: stage.exe PROGRAM [WORD...]\n");
    return 120;
  }
  std::wstring line = std::wstring(L"\"") + argv[1] + L"\"";
  if (const wchar_t* tail = _wgetenv(L"QUILLMAR_TAIL")) {
    line += tail;
  } else {
    for (int i = 2; i < argc; ++i) line += std::wstring(L" ") + argv[i];
  }
  if (!variable("QUILLMAR_FILL").empty()) fill_console(variable("QUILLMAR_FILL"));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE output = INVALID_HANDLE_VALUE;
  if (!variable("QUILLMAR_STDOUT").empty()) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    output = CreateFileA(variable("QUILLMAR_STDOUT").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                         &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "stage.exe: cannot create %s (%lu)\n",
                   variable("QUILLMAR_STDOUT").c_str(), GetLastError());
      return 122;
    }
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION process{};
  DWORD flags = std::getenv("QUILLMAR_NO_WINDOW") ? CREATE_NO_WINDOW : 0;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "stage.exe: cannot start %ls (%lu)\n", line.c_str(), GetLastError());
    return 121;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 121;
  GetExitCodeProcess(process.hProcess, &status);
  if (!variable("QUILLMAR_ATTRIBUTES").empty()) save_attributes(variable("QUILLMAR_ATTRIBUTES"));
  return static_cast<int>(status);
}
