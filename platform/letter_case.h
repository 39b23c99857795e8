#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// The letters a to z as the capitals A to Z; every other byte stays as it is.
// No character set is applied.
inline char capital(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string in_capitals(std::string_view text) {
  std::string capitals(text);
  for (char& c : capitals) c = capital(c);
  return capitals;
}

}  // namespace quillmar
