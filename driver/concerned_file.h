#pragma once

#include <string_view>

#include "driver/run_names.h"
#include "failure/step.h"

namespace quillmar {

// The file a step works on, which the reason line names.
enum class Concerned { none, log, journal, temporary_log, received_file, log_directory };

Concerned file_of(Step step);

// Its name, as the run knows it: the log's bytes for a received file. Empty
// when there is none, or when the run had not come to it.
std::string_view concerned_name(Concerned file, const RunNames& names);

}  // namespace quillmar
