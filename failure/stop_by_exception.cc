// Stops as exceptions: the places that catch them are try blocks, and the
// program's memory exhausted is std::bad_alloc.
#include <new>

#include "failure/catch_stop.h"

namespace quillmar {

void raise_stop(const Stop& stop) {
  throw stop;
}

void catch_stop(FunctionRef<void()> work, FunctionRef<void(const Stop&)> at_stop) {
  try {
    work();
  } catch (const Stop& stop) {
    at_stop(stop);
  }
}

void catch_memory_exhaustion(FunctionRef<void()> work, FunctionRef<void()> at_exhaustion) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    at_exhaustion();
  }
}

}  // namespace quillmar
