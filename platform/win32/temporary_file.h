#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/outcome.h"

namespace quillmar {

// The run's own file under the temporary name, on Win32. Names are given in
// UTF-16, as an open prepares them.

// Makes way for a new file under `name`. What lies there is opened with share
// mode none, so a file that another program has open (another run's copy
// among them) is a sharing violation; a read-only file, a directory, anything
// but a disk file, or a link of either kind is access denied; any other file
// is deleted through that handle, never opened for writing.
Outcome make_way_for_new_file(const std::wstring& name);

// The last look at the file to be replaced: a handle that keeps writers out
// from that look on, and the file's length then.
struct LastLook {
  void* handle = nullptr;
  std::optional<std::uint64_t> length;
};

// Renames the open file over `target` through its own handle, in one step,
// and flushes it. The last look's handle on `target`, when there is one, is
// closed right before the rename, which Windows refuses while any handle on
// `target` is open. A rename refused because another program holds `target`
// open (for its attributes alone or through a mapped view too), or had it
// open and wrote to it since the last look, is a sharing violation.
Outcome rename_over(void* file, const std::wstring& target, const LastLook& last_look);

}  // namespace quillmar
