#pragma once

#include <new>

#include "failure/stop.h"

namespace quillmar {

// Does `work`, which takes memory of the program's own: when none is left
// (std::bad_alloc), the program stops with error 14 at `step`, the step that
// needed it, like any other failure.
template <typename Work>
decltype(auto) needing_memory(Step step, Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    stop_with_error(Error::no_program_memory, step);
  }
}

}  // namespace quillmar
