// What compiled C++ asks of its runtime beside memory: objects with static
// storage register their destructors, which never need to run, since the
// program ends through DOS and owns nothing DOS does not take back.

#include "platform/dos/program_end.h"

extern "C" {

void* __dso_handle = nullptr;

int __cxa_atexit(void (*)(void*), void*, void*) {
  return 0;
}

[[noreturn]] void __cxa_pure_virtual() {
  quillmar::dos::end_with_status(quillmar::dos::kProgramFaultStatus);
}
}
