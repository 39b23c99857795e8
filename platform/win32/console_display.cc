#include "platform/win32/console_display.h"

#include <windows.h>

namespace quillmar {

namespace {

HANDLE handle_of(void* output) {
  return static_cast<HANDLE>(output);
}

// The program's text is bytes of the OEM code page, as the console shows
// them by default; the wide request takes the characters they stand for.
std::wstring characters(const std::string& bytes) {
  int size = static_cast<int>(bytes.size());
  int length = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

ConsoleDisplay::~ConsoleDisplay() {
  if (output_) CloseHandle(handle_of(output_));
}

// A console without a window (Task Scheduler's, or one made for a program
// started with CREATE_NO_WINDOW) shows nothing to anyone: no display.
bool ConsoleDisplay::open() {
  if (!GetConsoleWindow()) return false;
  HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE) return false;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info) ||
      info.srWindow.Bottom - info.srWindow.Top + 1 < 3) {
    CloseHandle(output);
    return false;
  }
  output_ = output;
  left_ = info.srWindow.Left;
  top_ = info.srWindow.Top;
  width_ = info.srWindow.Right - info.srWindow.Left + 1;
  height_ = info.srWindow.Bottom - info.srWindow.Top + 1;
  cursor_ = {info.dwCursorPosition.Y - top_ + 1, info.dwCursorPosition.X - left_ + 1};
  if (cursor_.line < 1 || cursor_.line > height_) cursor_.line = height_;
  if (cursor_.column < 1 || cursor_.column > width_) cursor_.column = 1;
  return true;
}

void ConsoleDisplay::put(Position at, char character, Attribute colours) {
  Position run_end{run_start_.line, run_start_.column + static_cast<int>(run_.size())};
  if (run_.empty() || at != run_end || colours != run_colours_) {
    write_run();
    run_start_ = at;
    run_colours_ = colours;
  }
  run_ += character;
}

void ConsoleDisplay::write_run() {
  if (run_.empty()) return;
  COORD at{static_cast<SHORT>(left_ + run_start_.column - 1),
           static_cast<SHORT>(top_ + run_start_.line - 1)};
  DWORD done = 0;
  std::wstring run = characters(run_);
  WriteConsoleOutputCharacterW(handle_of(output_), run.data(), static_cast<DWORD>(run.size()), at,
                               &done);
  FillConsoleOutputAttribute(handle_of(output_), run_colours_, static_cast<DWORD>(run.size()), at,
                             &done);
  run_.clear();
}

void ConsoleDisplay::clear(Attribute colours) {
  write_run();
  DWORD done = 0;
  for (int line = 0; line < height_; ++line) {
    COORD at{static_cast<SHORT>(left_), static_cast<SHORT>(top_ + line)};
    FillConsoleOutputCharacterW(handle_of(output_), L' ', static_cast<DWORD>(width_), at, &done);
    FillConsoleOutputAttribute(handle_of(output_), colours, static_cast<DWORD>(width_), at, &done);
  }
}

void ConsoleDisplay::scroll(Attribute colours) {
  write_run();
  // Lines 2 to height-1 move up by one; the clip rectangle keeps the bottom
  // line out, and the line they leave is filled with blanks.
  SHORT left = static_cast<SHORT>(left_);
  SHORT right = static_cast<SHORT>(left_ + width_ - 1);
  SHORT last = static_cast<SHORT>(top_ + height_ - 2);
  SMALL_RECT moved{left, static_cast<SHORT>(top_ + 1), right, last};
  SMALL_RECT clip{left, static_cast<SHORT>(top_), right, last};
  CHAR_INFO blank;
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = colours;
  ScrollConsoleScreenBufferW(handle_of(output_), &moved, &clip,
                             COORD{left, static_cast<SHORT>(top_)}, &blank);
}

void ConsoleDisplay::close(Position cursor) {
  if (!output_) return;
  write_run();
  COORD at{static_cast<SHORT>(left_ + cursor.column - 1),
           static_cast<SHORT>(top_ + cursor.line - 1)};
  SetConsoleCursorPosition(handle_of(output_), at);
  CloseHandle(handle_of(output_));
  output_ = nullptr;
}

}  // namespace quillmar
