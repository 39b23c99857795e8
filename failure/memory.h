#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "failure/function_ref.h"
#include "failure/step.h"

namespace quillmar {

// Does `work`, which takes memory of the program's own: when none is left,
// the program stops with error 14 at `step`, the step that needed it, like
// any other failure.
void run_needing_memory(Step step, FunctionRef<void()> work);

// The same, giving what `work` gives.
template <typename Work>
auto needing_memory(Step step, Work&& work) {
  using Answer = decltype(work());
  static_assert(!std::is_reference_v<Answer>);
  if constexpr (std::is_void_v<Answer>) {
    run_needing_memory(step, work);
  } else {
    std::optional<Answer> answer;
    run_needing_memory(step, [&] { answer.emplace(work()); });
    return std::move(*answer);
  }
}

}  // namespace quillmar
