#pragma once

#include <regex>
#include <string>

namespace quillmar::testing {

// The failure report of a run without a terminal, without the reason line
// that follows it; both lines end alike, in LF or (on Windows) CR LF. Text of
// any other form comes back whole, so that a check against the report alone
// fails on it.
inline std::string without_reason(const std::string& errors) {
  static const std::regex form(R"((Error -?\d+  at pgm-ctr: -?\d+ (\r?\n))quillmar: [^\r\n]+\2)");
  std::smatch found;
  if (std::regex_match(errors, found, form)) return found[1];
  return errors;
}

}  // namespace quillmar::testing
