// Stops as jumps, where the compiler has no exceptions: every place that
// catches is a jump point on a chain, innermost first, that lives in the
// frame of catch_stop or catch_memory_exhaustion while their work runs. A
// stop jumps to the innermost place that catches stops; the program's memory
// exhausted, which operator new reports to the new-handler, to the innermost
// place that catches that. The frames between are left without their
// destructors: the places that catch close the files, which the open-file
// table owns, and the program ends soon after, so the memory those frames
// held is not missed.
#include <cstdlib>
#include <new>

#include "failure/catch_stop.h"
#include "platform/jump.h"

namespace quillmar {

namespace {

enum class Catches { stops, memory_exhaustion };

struct CatchPoint {
  JumpPoint jump;
  Catches catches;
  CatchPoint* outer;
  Stop stop;  // what came, for a place that catches stops
};

CatchPoint* innermost_ = nullptr;

[[noreturn]] void jump_to(CatchPoint* point) {
  innermost_ = point->outer;  // the places inside it are gone with their frames
  quillmar_jump_back(&point->jump);
}

CatchPoint* innermost_catching(Catches catches) {
  CatchPoint* point = innermost_;
  while (point && point->catches != catches) point = point->outer;
  return point;
}

// Memory exhausted where no step said it needs memory: still error 14, at a
// location that no step has.
constexpr Step kNoStep = static_cast<Step>(0);

void memory_exhausted() {
  CatchPoint* point = innermost_catching(Catches::memory_exhaustion);
  if (!point) stop_with_error(Error::no_program_memory, kNoStep);
  jump_to(point);
}

}  // namespace

void raise_stop(const Stop& stop) {
  CatchPoint* point = innermost_catching(Catches::stops);
  if (!point) std::abort();  // never: the end of the program catches every stop
  point->stop = stop;
  jump_to(point);
}

void catch_stop(FunctionRef<void()> work, FunctionRef<void(const Stop&)> at_stop) {
  CatchPoint point{{}, Catches::stops, innermost_, {}};
  innermost_ = &point;
  if (quillmar_set_jump_point(&point.jump) == 0) {
    work();
    innermost_ = point.outer;
    return;
  }
  at_stop(point.stop);
}

void catch_memory_exhaustion(FunctionRef<void()> work, FunctionRef<void()> at_exhaustion) {
  std::set_new_handler(memory_exhausted);
  CatchPoint point{{}, Catches::memory_exhaustion, innermost_, {}};
  innermost_ = &point;
  if (quillmar_set_jump_point(&point.jump) == 0) {
    work();
    innermost_ = point.outer;
    return;
  }
  at_exhaustion();
}

}  // namespace quillmar
