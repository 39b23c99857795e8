/*
 * Ends the process when a property is broken, and makes raw bytes readable for the message.
 */
#include "fuzz/check.h"

#include <cstdio>
#include <cstdlib>

namespace quillmar::fuzz {

void property_failed(const std::string& message) {
  std::fprintf(stderr, "\nPROPERTY FAILED: %s\n", message.c_str());
  std::abort();
}

namespace {

void append_escaped(std::string& out, std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  // Unsigned, so that c >> 4 stays within 0 to 15: a negative char would index before the start of
  // kHex.
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

}  // namespace

std::string shown(std::string_view bytes) {
  constexpr std::size_t kEnds = 48;
  std::string out = "\"";
  // Up to 96 bytes are shown whole. Of 97, the first 48 and the last 48 are shown with the length
  // between them, so the two ends never overlap.
  if (bytes.size() <= 2 * kEnds) {
    append_escaped(out, bytes);
  } else {
    append_escaped(out, bytes.substr(0, kEnds));
    out += "\"...(" + std::to_string(bytes.size()) + " bytes)...\"";
    append_escaped(out, bytes.substr(bytes.size() - kEnds));
  }
  return out + "\"";
}

}  // namespace quillmar::fuzz
