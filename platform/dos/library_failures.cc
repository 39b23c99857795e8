// Where the C++ library's headers, built without exceptions, send what they
// would throw. A request for more memory than the segment holds is the
// program's memory exhausted; the others are faults of the program's own,
// which no input reaches, and end it at once.
#include <cstdlib>
#include <new>

#include "platform/dos/program_end.h"

namespace {

[[noreturn]] void memory_exhausted() {
  if (std::new_handler handler = std::get_new_handler()) handler();
  quillmar::dos::end_with_status(quillmar::dos::kMemoryExhaustedStatus);
}

}  // namespace

extern "C" void abort() {
  quillmar::dos::end_with_status(quillmar::dos::kProgramFaultStatus);
}

namespace std {

[[noreturn]] void __throw_bad_alloc() {
  memory_exhausted();
}

[[noreturn]] void __throw_bad_array_new_length() {
  memory_exhausted();
}

[[noreturn]] void __throw_length_error(const char*) {
  memory_exhausted();
}

[[noreturn]] void __throw_logic_error(const char*) {
  abort();
}

[[noreturn]] void __throw_out_of_range(const char*) {
  abort();
}

[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) {
  abort();
}

[[noreturn]] void __throw_invalid_argument(const char*) {
  abort();
}

[[noreturn]] void __throw_bad_function_call() {
  abort();
}

}  // namespace std
