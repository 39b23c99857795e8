#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fixture.h"

namespace quillmar::fuzz {

// What the pass writes for one line read: the line unchanged or marked, and
// a line end; or a refusal that stops the run before anything of the line is
// written.
struct ExpectedLine {
  std::string_view bytes;  // the whole line read
  bool marked = false;
  std::optional<Refusal> refusal;
};

// A received line longer than the bytes examined names a path no file system
// takes (64), cut by a mark or not. `cut`: an end-of-file mark that more
// bytes follow cuts the line; it then goes through unchanged and unhandled,
// with a line end where the mark stood. Otherwise the line is judged on its examined bytes:
// a received line of a mail bundle is copied; any other received line has its
// file re-dated and is marked.
ExpectedLine expect_line(std::string_view line, bool cut, RedateOracle& oracle);

// Checks that `written` holds, for each line in turn, its bytes (or its
// marked copy) followed by CR LF, and then exactly
// `after`. `file` names the file in the message.
void check_written(std::string_view file, std::string_view written,
                   const std::vector<ExpectedLine>& lines, std::string_view after);

}  // namespace quillmar::fuzz
