/*
 * Foretells what handling a log line must give, and checks written files against it. expect_line
 * judges one line and asks the oracle only when a file would be re-dated; check_written then walks
 * the written bytes with the foretold lines as its guide.
 */
#include "fuzz/expected_line.h"

#include "fuzz/check.h"
#include "fuzz/received_model.h"
#include "fuzz/reference_reader.h"

namespace quillmar::fuzz {

ExpectedLine expect_line(std::string_view line, bool cut, RedateOracle& oracle) {
  ExpectedLine expected{line, false, std::nullopt};
  std::string_view examined = line.substr(0, kExaminedBytes);
  // Whether a mark cuts such a line is known only once all of it is read.
  if (line.size() > kExaminedBytes && looks_received(examined)) {
    expected.refusal = Refusal{64, Step::open_received};
    return expected;
  }
  if (cut) return expected;
  if (!looks_received(examined)) return expected;
  // Here the line is no longer than the examined bytes, so its path is complete. A bundle leaves
  // before the oracle is asked, and so creates no file.
  if (looks_like_bundle(path_of(line))) return expected;
  expected.refusal = oracle.redate(path_of(line));
  expected.marked = !expected.refusal;
  return expected;
}

void check_written(std::string_view file, std::string_view written,
                   const std::vector<ExpectedLine>& lines, std::string_view after) {
  std::string name(file);
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ExpectedLine& line = lines[i];
    auto where = [&] {
      return name + ", line " + std::to_string(i) + " read as " + shown(line.bytes);
    };
    std::string_view got = written.substr(at, line.bytes.size());
    // Stopping at a short piece here, and at a missing CR LF below, keeps `at` from passing the
    // end of `written`, where substr would throw.
    if (got.size() < line.bytes.size())
      property_failed(where() + ": the file ends inside it: " + shown(written.substr(at)));
    if (line.marked && !is_marked_copy(line.bytes, got))
      property_failed(where() + ": written as " + shown(got) +
                      ", which is not the line with only column 22 marked");
    if (!line.marked && got != line.bytes)
      property_failed(where() + ": written as " + shown(got) + " instead of unchanged");
    at += got.size();
    if (written.substr(at, 2) != "\r\n")
      property_failed(where() + ": not followed by exactly one CR LF but by " +
                      shown(written.substr(at, 8)));
    at += 2;
  }
  // With no lines, `at` is still 0 and all of `written` must equal `after`.
  if (written.substr(at) != after)
    property_failed(name + ": after the " + std::to_string(lines.size()) + " lines it holds " +
                    shown(written.substr(at)) + " instead of " + shown(after));
}

}  // namespace quillmar::fuzz
