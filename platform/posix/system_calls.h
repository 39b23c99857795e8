#pragma once

#include <dirent.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>
#include <termios.h>
#include <time.h>

#include <cerrno>

namespace quillmar {

// Every request that the POSIX layer makes of the system, each written once
// as its name, what it gives and its parameters. The layer makes them all
// through the table below, so that a test can make any one of them fail or
// answer otherwise, as it would on a disk that is full, a medium that fails
// or a file system that lacks a feature. The calls with a variable argument
// list (open, openat, fcntl, ioctl) take their one argument always.
#define QUILLMAR_SYSTEM_CALLS(CALL)                                                             \
  /* Files and directories. */                                                                  \
  CALL(open, int, const char* path, int flags, mode_t mode)                                     \
  CALL(openat, int, int directory, const char* path, int flags, mode_t mode)                    \
  CALL(close, int, int fd)                                                                      \
  CALL(read, ssize_t, int fd, void* into, size_t count)                                         \
  CALL(write, ssize_t, int fd, const void* bytes, size_t count)                                 \
  CALL(pread, ssize_t, int fd, void* into, size_t count, off_t offset)                          \
  CALL(pwrite, ssize_t, int fd, const void* bytes, size_t count, off_t offset)                  \
  CALL(fstat, int, int fd, struct stat* status)                                                 \
  CALL(fstatat, int, int directory, const char* path, struct stat* status, int flags)           \
  CALL(fstatfs, int, int fd, struct statfs* file_system)                                        \
  CALL(faccessat, int, int directory, const char* path, int mode, int flags)                    \
  CALL(access, int, const char* path, int mode)                                                 \
  CALL(fcntl, int, int fd, int command, int argument)                                           \
  CALL(flock, int, int fd, int operation)                                                       \
  CALL(fsync, int, int fd)                                                                      \
  CALL(syncfs, int, int fd)                                                                     \
  CALL(sync, void)                                                                              \
  CALL(ftruncate, int, int fd, off_t length)                                                    \
  CALL(fchown, int, int fd, uid_t owner, gid_t group)                                           \
  CALL(fchmod, int, int fd, mode_t mode)                                                        \
  CALL(renameat2, int, int from_directory, const char* from, int to_directory, const char* to,  \
       unsigned flags)                                                                          \
  CALL(unlinkat, int, int directory, const char* path, int flags)                               \
  CALL(readlinkat, ssize_t, int directory, const char* path, char* into, size_t size)           \
  CALL(fdopendir, DIR*, int fd)                                                                 \
  CALL(readdir, dirent*, DIR* directory)                                                        \
  CALL(closedir, int, DIR* directory)                                                           \
  /* Extended attributes. */                                                                    \
  CALL(getxattr, ssize_t, const char* path, const char* name, void* value, size_t size)         \
  CALL(fgetxattr, ssize_t, int fd, const char* name, void* value, size_t size)                  \
  CALL(fsetxattr, int, int fd, const char* name, const void* value, size_t size, int flags)     \
  CALL(fremovexattr, int, int fd, const char* name)                                             \
  CALL(flistxattr, ssize_t, int fd, char* names, size_t size)                                   \
  /* The user the run acts for, and the C library's lookup of an account. */                    \
  CALL(geteuid, uid_t)                                                                          \
  CALL(getpwuid_r, int, uid_t user, passwd* account, char* buffer, size_t size, passwd** found) \
  CALL(getgrouplist, int, const char* user, gid_t group, gid_t* groups, int* count)             \
  CALL(setgroups, int, size_t count, const gid_t* groups)                                       \
  CALL(setresgid, int, gid_t real, gid_t effective, gid_t saved)                                \
  CALL(setresuid, int, uid_t real, uid_t effective, uid_t saved)                                \
  /* Signals. */                                                                                \
  CALL(sigprocmask, int, int how, const sigset_t* signals, sigset_t* before)                    \
  CALL(pthread_sigmask, int, int how, const sigset_t* signals, sigset_t* before)                \
  CALL(sigpending, int, sigset_t* pending)                                                      \
  CALL(sigtimedwait, int, const sigset_t* signals, siginfo_t* information,                      \
       const timespec* timeout)                                                                 \
  /* The terminal. */                                                                           \
  CALL(tcgetpgrp, pid_t, int fd)                                                                \
  CALL(getpgrp, pid_t)                                                                          \
  CALL(ioctl, int, int fd, unsigned long request, void* argument)                               \
  CALL(tcgetattr, int, int fd, termios* modes)                                                  \
  CALL(tcsetattr, int, int fd, int when, const termios* modes)                                  \
  CALL(tcdrain, int, int fd)                                                                    \
  CALL(tcflush, int, int fd, int queue)                                                         \
  CALL(poll, int, pollfd* descriptors, nfds_t count, int milliseconds)                          \
  CALL(clock_gettime, int, clockid_t clock, timespec* now)

#define QUILLMAR_SYSTEM_CALL_MEMBER(name, gives, ...) gives (*name)(__VA_ARGS__);

// The calls the layer makes: the system's own unless a test set another.
// The product never changes it.
struct SystemCalls {
  QUILLMAR_SYSTEM_CALLS(QUILLMAR_SYSTEM_CALL_MEMBER)
};

#undef QUILLMAR_SYSTEM_CALL_MEMBER

extern SystemCalls system_calls;

// The system's own calls, to put one back: system_calls.fsync =
// real_system_calls().fsync.
const SystemCalls& real_system_calls();
// Every call the system's own again.
void restore_system_calls();

// Makes the call again for as long as a signal interrupts it.
template <typename Call>
auto retried_on_interrupt(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

}  // namespace quillmar
