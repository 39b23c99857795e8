/* A file system that offers no write lease, for one program run under
 * LD_PRELOAD: every request for a lease is refused with EACCES, the kernel's
 * answer to one who may take none; every other use of fcntl goes through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>

int fcntl(int fd, int command, ...) {
  static int (*real)(int, int, ...);
  va_list arguments;
  va_start(arguments, command);
  long argument = va_arg(arguments, long);
  va_end(arguments);
  if (command == F_SETLEASE && argument != F_UNLCK) {
    errno = EACCES;
    return -1;
  }
  if (!real) real = (int (*)(int, int, ...))dlsym(RTLD_NEXT, "fcntl");
  return real(fd, command, argument);
}
