#pragma once

#include <string_view>

#include "driver/run_names.h"
#include "failure/step.h"
#include "failure/stop.h"

namespace quillmar {

// The file a step works on, which the reason line names.
enum class Concerned { none, log, journal, temporary_log, received_file, log_directory };

Concerned file_of(Step step);
// The same for a stop: a log found changed, or held elsewhere, is the log's
// matter at whatever step it is found (once the copy is held, at 3 or 4).
Concerned file_of(const Stop& stop);

// Its name, as the run knows it: the log's bytes for a received file. Empty
// when there is none, or when the run had not come to it.
std::string_view concerned_name(Concerned file, const RunNames& names);

}  // namespace quillmar
