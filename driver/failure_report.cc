/*
 * Builds the report in a fixed array and sends it to the console on a fresh line. Each append
 * continues where the one before it ended, so the pieces go in reading order.
 */
#include "driver/failure_report.h"

#include <charconv>
#include <cstring>

#include "driver/reason_line.h"

namespace quillmar {

ReportText::ReportText(const Stop& stop) {
  append("Error");
  append_number(number(stop.error));
  append(" at pgm-ctr:");
  append_number(location(stop.step));
}

// Does not check the room left: the two texts and two numbers take at most 5 + 12 + 12 + 12 = 41
// of the 48 bytes.
void ReportText::append(std::string_view piece) {
  std::memcpy(bytes_ + size_, piece.data(), piece.size());
  size_ += piece.size();
}

// A sign position, the digits, a blank.
void ReportText::append_number(int number) {
  append(number < 0 ? "-" : " ");
  // Negating as unsigned stays defined for the lowest int: -2147483648 gives 2147483648.
  unsigned magnitude = number < 0 ? 0u - static_cast<unsigned>(number) : number;
  std::to_chars_result digits = std::to_chars(bytes_ + size_, bytes_ + kLongest, magnitude);
  size_ = static_cast<std::size_t>(digits.ptr - bytes_);
  append(" ");
}

void show_failure_report(ConsoleWriter& console, const Stop& stop, const RunNames& names) {
  console.screen_line_end();
  console.write_text(ReportText(stop).text());
  if (console.writes_plain_text()) show_reason_line(console, stop, names);
}

}  // namespace quillmar
