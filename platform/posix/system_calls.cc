#include "platform/posix/system_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quillmar {

namespace {

// Each call of the table made to the system's own function of that name.
#define QUILLMAR_REAL_SYSTEM_CALL(name, gives, ...) \
  .name = [](auto... arguments) -> gives { return ::name(arguments...); },

constexpr SystemCalls kRealSystemCalls = {QUILLMAR_SYSTEM_CALLS(QUILLMAR_REAL_SYSTEM_CALL)};

#undef QUILLMAR_REAL_SYSTEM_CALL

}  // namespace

constinit SystemCalls system_calls = kRealSystemCalls;

const SystemCalls& real_system_calls() {
  return kRealSystemCalls;
}

void restore_system_calls() {
  system_calls = kRealSystemCalls;
}

}  // namespace quillmar
