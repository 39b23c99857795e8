#pragma once

#include <string_view>

#include "driver/console_writer.h"
#include "driver/run_names.h"
#include "failure/stop.h"

namespace quillmar {

// Why the run stopped, in words: the system's for what a request met, the
// program's own for its own refusals. Never empty.
std::string_view reason_of(const Stop& stop);

// The line that follows the failure report on standard error, for a reader
// who sees no screen: "quillmar: FILE: REASON", or "quillmar: REASON" for a
// step that works on no one file. Bytes of the name below 0x20, and 0x7F,
// are written as \xHH. Takes no memory.
void show_reason_line(ConsoleWriter& console, const Stop& stop, const RunNames& names);

}  // namespace quillmar
