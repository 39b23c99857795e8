#pragma once

#include <cstddef>
#include <string_view>

#include "driver/console_writer.h"
#include "driver/run_names.h"
#include "failure/stop.h"

namespace quillmar {

// "Error", the error number, " at pgm-ctr:", the step location; each number
// as a sign position, its digits and a blank. Made in place, without taking
// memory: the program may have none left.
class ReportText {
 public:
  explicit ReportText(const Stop& stop);
  std::string_view text() const { return {bytes_, size_}; }

 private:
  void append(std::string_view piece);
  void append_number(int number);

  // "Error", " at pgm-ctr:" and two numbers of at most 11 characters each.
  static constexpr std::size_t kLongest = 48;
  char bytes_[kLongest];
  std::size_t size_ = 0;
};

// Shows the report on a line of its own; the cursor stays after it. Without
// a display, the reason line follows it (see show_reason_line).
void show_failure_report(ConsoleWriter& console, const Stop& stop, const RunNames& names);

}  // namespace quillmar
