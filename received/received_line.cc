/*
 * Recognises received lines by fixed columns, judges their path by its bytes, and marks them by
 * changing the tag that the recognition compares.
 */
#include "received/received_line.h"

#include <algorithm>
#include <array>

namespace quillmar {

namespace {

constexpr std::string_view kTag = "BINK Received-";
constexpr std::size_t kTagColumn = 19;
constexpr std::size_t kPathColumn = 38;
constexpr std::size_t kMarkColumn = 22;
constexpr unsigned char kFirstPrintable = 0x20;  // the blank

// The day codes that begin a mail bundle's extension, then a mail packet's.
constexpr std::array<std::string_view, 8> kMailBundleCodes = {"mo", "tu", "we", "th",
                                                              "fr", "sa", "su", "pk"};

// Bytes from a column counted from 1; fewer or none past the end.
std::string_view columns(std::string_view line, std::size_t first, std::size_t count) {
  // Without this, column 38 of a 20-byte line would make substr throw.
  if (line.size() < first) return {};
  return line.substr(first - 1, count);
}

}  // namespace

bool is_received_line(std::string_view line) {
  return columns(line, kTagColumn, kTag.size()) == kTag;
}

std::string_view received_path(std::string_view line) {
  return columns(line, kPathColumn, std::string_view::npos);
}

bool is_mail_bundle(std::string_view path) {
  // For "12ab.mo0" this is "mo0", then "mo"; a path shorter than three bytes stays whole.
  std::string_view last_three = path.substr(path.size() - std::min<std::size_t>(path.size(), 3));
  std::string_view pair = last_three.substr(0, 2);
  return std::find(kMailBundleCodes.begin(), kMailBundleCodes.end(), pair) !=
         kMailBundleCodes.end();
}

bool holds_control_byte(std::string_view path) {
  // Uncast, bytes from 0x80 up would be negative where char is signed, and count as control bytes.
  return std::any_of(path.begin(), path.end(),
                     [](char c) { return static_cast<unsigned char>(c) < kFirstPrintable; });
}

void mark_received_line(std::string_view line, std::string& marked) {
  marked.assign(line);
  // Needs a line that is_received_line accepted: such a line has at least 32 bytes.
  marked[kMarkColumn - 1] = 'k';
}

}  // namespace quillmar
