#include "driver/failure_report.h"

namespace quillmar {

namespace {

// A sign position, the digits, a blank.
std::string report_number(int number) {
  std::string text(1, number < 0 ? '-' : ' ');
  text += std::to_string(number < 0 ? -number : number);
  text += ' ';
  return text;
}

}  // namespace

std::string failure_report_text(const Stop& stop) {
  return "Error" + report_number(stop.error) + " at pgm-ctr:" + report_number(location(stop.step));
}

void show_failure_report(ConsoleWriter& console, const Stop& stop) {
  console.screen_line_end();
  console.write_text(failure_report_text(stop));
}

}  // namespace quillmar
