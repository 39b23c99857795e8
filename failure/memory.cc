/*
 * Catches exhausted memory and raises it again as a stop, which an outer catch_stop receives.
 */
#include "failure/memory.h"

#include "failure/catch_stop.h"

namespace quillmar {

void run_needing_memory(Step step, FunctionRef<void()> work) {
  catch_memory_exhaustion(work, [step] { stop_with_error(Error::no_program_memory, step); });
}

}  // namespace quillmar
