"""Runs the real binary under strace, in a session of its own without a
terminal, and reads back the file-system requests it made."""

import os
import re
import signal
import subprocess

import children

# Requests that reach the file system. A request of any other kind after
# the program's start, other than those below, stops the scripts: it must
# be sorted into one list or the other first.
FILE_SYSTEM = {
    "openat", "open", "creat", "read", "pread64", "write", "pwrite64", "lseek",
    "newfstatat", "fstat", "stat", "lstat", "statx", "access", "faccessat",
    "faccessat2", "fchmod", "fchmodat", "fchown", "fchownat", "fsync",
    "fdatasync", "syncfs", "sync", "fcntl", "rename", "renameat", "renameat2",
    "unlink", "unlinkat", "getdents64", "close", "readlink", "readlinkat",
    "getcwd", "ftruncate", "truncate", "ioctl", "flock", "mkdir", "mkdirat",
    "utimensat", "futimesat", "fallocate", "fstatfs", "statfs", "flistxattr",
    "fgetxattr", "fsetxattr", "fremovexattr", "getxattr",
} | {
    # Taking on the log owner's identity, which a run started by root does
    # before it opens anything else: refused, the run stops at step 1.
    "setgroups", "setresgid", "setresuid",
}
NOT_FILE_SYSTEM = {"brk", "mmap", "munmap", "mremap", "mprotect", "futex", "exit_group",
                   "getrandom", "getpid", "gettid", "rt_sigaction", "rt_sigprocmask",
                   "clock_gettime", "getuid", "geteuid", "getgid", "getegid",
                   # The C library's account lookup asks a name service cache
                   # daemon first, and a loaded name service its capabilities.
                   "socket", "connect", "prctl"}

# What every traced run of the program needs, shared with the C++ tests.
RUN_TRACED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                          "run-traced")

LINE = re.compile(r"^(\d+) +(\w+)\((.*)\) += (.*)$")


class Request:
    def __init__(self, index, name, occurrence, args, result):
        self.index = index  # place among the program's own requests
        self.name = name
        self.occurrence = occurrence  # counted as strace counts for when=
        self.args = args
        self.result = result

    def returned(self):
        match = re.match(r"-?\d+", self.result)
        return int(match.group(0)) if match else None

    def key(self):
        """What names this request: its name and the arguments it is given."""
        picked = {"openat": (0, 1), "newfstatat": (0, 1), "rename": (0, 1),
                  "fgetxattr": (0, 1), "fsetxattr": (0, 1), "fremovexattr": (0, 1),
                  "getxattr": (0, 1), "readlinkat": (0, 1), "unlinkat": (0, 1),
                  "faccessat2": (0, 1), "renameat": (1, 3), "renameat2": (1, 3, 4),
                  "fcntl": (0, 1, 2), "lseek": (0, 1, 2), "write": (0, 2), "getcwd": (),
                  "readlink": (0,)}
        chosen = picked.get(self.name, (0,))
        return (self.name,) + tuple(self.args[i] for i in chosen if i < len(self.args))

    def __str__(self):
        return f"{self.name}#{self.occurrence}({', '.join(self.args)[:70]})"


def split_args(text):
    """Splits strace's argument text at its top-level commas."""
    args, depth, quoted, current, i = [], 0, False, "", 0
    while i < len(text):
        c = text[i]
        if quoted:
            current += c
            if c == "\\":
                current += text[i + 1]
                i += 1
            elif c == '"':
                quoted = False
        elif c == '"':
            quoted = True
            current += c
        elif c in "{[(":
            depth += 1
            current += c
        elif c in "}])":
            depth -= 1
            current += c
        elif c == "," and depth == 0:
            args.append(current.strip())
            current = ""
        else:
            current += c
        i += 1
    if current.strip():
        args.append(current.strip())
    return args


def parse(trace_text, directory):
    """All requests of the trace, in order, with the scratch path taken out."""
    requests, counts = [], {}
    for line in trace_text.splitlines():
        match = LINE.match(line.replace(directory, "<dir>"))
        if not match:
            continue
        name = match.group(2)
        counts[name] = counts.get(name, 0) + 1
        # A request killed on entry may show as "name(args <unfinished ...>) = ?".
        args = match.group(3).replace(" <unfinished ...>", "")
        requests.append(Request(len(requests), name, counts[name], split_args(args),
                                match.group(4)))
    return requests


def program_requests(requests):
    """The program's own file-system requests: from the first path-only open,
    where the walk to the log begins (names are followed one component at a
    time from there); before it only the loader and the C library start-up
    run, which never open a path-only handle."""
    start = next(i for i, r in enumerate(requests)
                 if r.name == "openat" and len(r.args) > 2 and "O_PATH" in r.args[2])
    own = []
    for request in requests[start:]:
        if request.name in NOT_FILE_SYSTEM:
            continue
        if request.name not in FILE_SYSTEM:
            raise SystemExit(f"unsorted request {request.name}: add it to tracing.py")
        own.append(request)
    for index, request in enumerate(own):
        request.index = index
    return own


class Run:
    def __init__(self, status, output, errors, requests):
        self.status = status  # exit status, or minus the signal that ended it
        self.output = output
        self.errors = errors
        self.requests = requests


def run(binary, directory, argument, injections=(), trace_name=".trace"):
    """Runs the binary in directory; the trace is kept beside it, outside."""
    trace_path = directory.rstrip("/") + trace_name
    command = [RUN_TRACED, "--follow-forks"]
    for inject in injections:
        command += ["--inject", inject]
    command += [trace_path, binary, argument]
    child = children.start(command, cwd=directory, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           start_new_session=True)
    try:
        output, errors = child.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)  # strace and the program, its own group
        output, errors = child.communicate()
        errors += b"(did not finish within a minute)"
    with children.FILES_OR_START, open(trace_path, errors="replace") as f:
        text = f.read()
    os.unlink(trace_path)
    return Run(child.returncode, output, errors, parse(text, directory))
