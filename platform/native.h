#pragma once

// The operating system that the program is built for: its file system, its
// text display, and its command line.

#include "platform/command_tail.h"
#include "platform/error_output.h"

#ifdef _WIN32
#include "platform/console_display.h"
#include "platform/win32_file_system.h"
namespace quillmar {
using NativeFileSystem = Win32FileSystem;
using NativeDisplay = ConsoleDisplay;
}  // namespace quillmar
#else
#include "platform/posix_file_system.h"
#include "platform/terminal_display.h"
namespace quillmar {
using NativeFileSystem = PosixFileSystem;
using NativeDisplay = TerminalDisplay;
}  // namespace quillmar
#endif
