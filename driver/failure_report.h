#pragma once

#include <string>

#include "driver/console_writer.h"
#include "failure/stop.h"

namespace quillmar {

// "Error", the error number, " at pgm-ctr:", the step location; each number
// as a sign position, its digits and a blank.
std::string failure_report_text(const Stop& stop);

// Shows the report on a line of its own; the cursor stays after it.
void show_failure_report(ConsoleWriter& console, const Stop& stop);

}  // namespace quillmar
