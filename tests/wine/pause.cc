// Runs a program under the Win32 debugging interface and holds it at each
// open of a file whose name ends in the given text, so that a test can act
// at a known point of the run:
//
//   pause.exe ENDING PROGRAM [WORD...]
//
// The program's command line is PROGRAM and the words with single blanks
// between. Each time it calls CreateFileW (which CreateFileA calls too) with
// a name that ends in ENDING, whatever the letter case, pause.exe says
// "paused NAME" on its standard output, NAME in UTF-8, and lets the program
// go on when a line arrives on its standard input. Ends with the program's
// exit status; 120 to 125 when it could not run it as asked.
#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <string>

namespace {

constexpr unsigned char kBreakpoint = 0xCC;
constexpr DWORD kTrapFlag = 0x100;
constexpr SIZE_T kLongestName = 32768;

struct Breakpoint {
  HANDLE process = nullptr;
  unsigned char* at = nullptr;  // CreateFileW's first instruction, in both processes
  unsigned char original = 0;
};

bool put_byte(HANDLE process, unsigned char* at, unsigned char byte) {
  DWORD old_protection = 0;
  if (!VirtualProtectEx(process, at, 1, PAGE_EXECUTE_READWRITE, &old_protection)) return false;
  SIZE_T done = 0;
  bool put = WriteProcessMemory(process, at, &byte, 1, &done) && done == 1;
  VirtualProtectEx(process, at, 1, old_protection, &old_protection);
  FlushInstructionCache(process, at, 1);
  return put;
}

// System libraries lie at the same address in every process of a session.
bool arm(Breakpoint& point) {
  SIZE_T done = 0;
  unsigned char theirs = 0;
  if (!ReadProcessMemory(point.process, point.at, &theirs, 1, &done) || theirs != *point.at)
    return false;
  point.original = theirs;
  return put_byte(point.process, point.at, kBreakpoint);
}

std::wstring wide_string_at(HANDLE process, DWORD64 address) {
  std::wstring text;
  for (SIZE_T i = 0; i < kLongestName; ++i) {
    wchar_t c = 0;
    SIZE_T done = 0;
    if (!ReadProcessMemory(process, reinterpret_cast<void*>(address + i * sizeof c), &c, sizeof c,
                           &done) ||
        c == 0)
      break;
    text += c;
  }
  return text;
}

bool ends_with(const std::wstring& name, const std::wstring& ending) {
  if (ending.size() > name.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i)
    if (std::towupper(name[name.size() - ending.size() + i]) != std::towupper(ending[i]))
      return false;
  return true;
}

std::string utf8(const std::wstring& text) {
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string converted(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(),
                      length, nullptr, nullptr);
  return converted;
}

void wait_for_a_line() {
  char byte = 0;
  DWORD read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr) && read == 1 &&
         byte != '\n') {
  }
}

// At the breakpoint: the name is the first argument. The original byte goes
// back for one step of the thread, after which the breakpoint is set again.
bool stopped_at_open(const Breakpoint& point, DWORD thread_id, const std::wstring& ending) {
  HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, thread_id);
  if (!thread) return false;
  CONTEXT context{};
  context.ContextFlags = CONTEXT_FULL;
  bool done = GetThreadContext(thread, &context);
  if (done) {
    std::wstring name = wide_string_at(point.process, context.Rcx);
    if (ends_with(name, ending)) {
      std::printf("paused %s\n", utf8(name).c_str());
      std::fflush(stdout);
      wait_for_a_line();
    }
    context.Rip = reinterpret_cast<DWORD64>(point.at);
    context.EFlags |= kTrapFlag;
    done = put_byte(point.process, point.at, point.original) && SetThreadContext(thread, &context);
  }
  CloseHandle(thread);
  return done;
}

std::wstring command_line(int count, wchar_t** words) {
  std::wstring line = L"\"" + std::wstring(words[2]) + L"\"";
  for (int i = 3; i < count; ++i) line += L" " + std::wstring(words[i]);
  return line;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!words || count < 3) {
    std::fprintf(stderr, "usage: pause.exe ENDING PROGRAM [WORD...]\n");
    return 120;
  }
  std::wstring ending = words[1];
  std::wstring line = command_line(count, words);
  Breakpoint point;
  point.at = reinterpret_cast<unsigned char*>(
      GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CreateFileW"));
  if (!point.at) return 121;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS,
                      nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "pause.exe: cannot start the program (%lu)\n", GetLastError());
    return 122;
  }
  point.process = process.hProcess;
  bool armed = false;
  for (;;) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, INFINITE)) return 123;
    DWORD reply = DBG_CONTINUE;
    if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
      ContinueDebugEvent(event.dwProcessId, event.dwThreadId, reply);
      return static_cast<int>(event.u.ExitProcess.dwExitCode);
    }
    if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT && event.u.CreateProcessInfo.hFile)
      CloseHandle(event.u.CreateProcessInfo.hFile);
    if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && event.u.LoadDll.hFile)
      CloseHandle(event.u.LoadDll.hFile);
    if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
      const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
      void* where = record.ExceptionAddress;
      if (record.ExceptionCode == EXCEPTION_BREAKPOINT && !armed) {
        // The loader's own breakpoint: every library is in place.
        armed = arm(point);
        if (!armed) {
          std::fprintf(stderr, "pause.exe: cannot set the breakpoint\n");
          TerminateProcess(process.hProcess, 124);
        }
      } else if (record.ExceptionCode == EXCEPTION_BREAKPOINT && where == point.at) {
        if (!stopped_at_open(point, event.dwThreadId, ending)) return 125;
      } else if (record.ExceptionCode == EXCEPTION_SINGLE_STEP) {
        put_byte(point.process, point.at, kBreakpoint);
      } else {
        reply = DBG_EXCEPTION_NOT_HANDLED;
      }
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, reply);
  }
}
