/*
 * Tests a log line by fixed byte positions, counted from 0 where the rules count columns from 1,
 * and compares a line with its marked copy.
 */
#include "fuzz/received_model.h"

namespace quillmar::fuzz {

bool looks_received(std::string_view line) {
  return line.size() >= 32 && line.substr(18, 14) == "BINK Received-";
}

std::string_view path_of(std::string_view line) {
  return line.size() > 37 ? line.substr(37) : std::string_view();
}

bool looks_like_bundle(std::string_view path) {
  std::string_view pair;
  if (path.size() >= 3) {
    pair = path.substr(path.size() - 3, 2);
  } else {
    // A path of two bytes is its own pair, so "mo" counts as a bundle; a shorter one matches no
    // code.
    pair = path.substr(0, 2);
  }
  for (std::string_view code : {"mo", "tu", "we", "th", "fr", "sa", "su", "pk"})
    if (pair == code) return true;
  return false;
}

bool is_marked_copy(std::string_view read, std::string_view written) {
  // Under 22 bytes there is no column 22 to mark.
  if (read.size() != written.size() || read.size() < 22) return false;
  for (std::size_t i = 0; i < read.size(); ++i) {
    bool column_22 = i == 21;
    if (column_22 && (read[i] != 'K' || written[i] != 'k')) return false;
    if (!column_22 && read[i] != written[i]) return false;
  }
  return true;
}

}  // namespace quillmar::fuzz
