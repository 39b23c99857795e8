"""The reference scenario: a sysop's mailer log, its received files and a
journal that already holds lines, laid out in a scratch directory with old
dates; and snapshots of what is on disk, to compare runs with."""

import contextlib
import os
import stat
import tempfile

import children

JOURNAL = "quillmar.log"
OLD_DATE = 978307200  # 1 January 2001
# The mailer's account: under root the scenario's files are its own, and a
# run started by root does the work as that user.
NOBODY = 65534


def received(path):
    """A received line as the mailer writes it: the path from column 38 on."""
    return b"+ 22 Dec 13:00:01 BINK Received-ZMod " + path


def marked(line):
    return line[:21] + b"k" + line[22:]


def filler(count):
    return [b"  22 Dec 13:00:%02d BINK    CPS: 2840 (%06d bytes)  %s" % (n % 60, n, b"x" * 20)
            for n in range(count)]


# (line, line end as written). The received files lie after the first 64 KiB
# (the block of the in-process fault loops) as well as before them, and one
# line is longer than the bytes a line is examined on.
LINES = (
    [(b"+ 22 Dec 13:00:00 BINK Begin, BinkleyTerm 2.60", b"\r\n"),
     (b"= 22 Dec 13:00:00 BINK Connected at 28800", b"\r\n"),
     (received(b"in/a.zip"), b"\r\n"),
     (received(b"in/0a1b2c3d.we5"), b"\r\n"),  # a mail bundle: never touched
     (marked(received(b"in/old.txt")), b"\r\n"),  # marked by an earlier run
     (received(b"in/REPORT.TXT"), b"\r\n"),  # on disk in lower case
     ]
    + [(line, b"\r\n") for line in filler(1200)]
    + [(received(b"in/missing.txt"), b"\r\n"),
       (received(b"in/12ab34cd.pkt"), b"\r\n"),  # a mail packet that is not there
       (b"  22 Dec 13:05:00 BINK " + b"y" * 70000, b"\r\n"),
       (received(b"in/empty.dat"), b"\r"),  # a carriage return alone
       (received(b"in/b.bin"), b"\r\n\n\n"),  # extra line feeds vanish
       (received(b"in/setup.exe"), b"\r\n"),
       # Cut by an end-of-file mark: the mark becomes its line end.
       (b"+ 22 Dec 13:10:00 BINK End, Total 4", b"\x1a"),
       ]
)
# Kept as they stand, after the mark. (A received line here would be handled
# by the next run, and no two runs would end alike.)
AFTER_MARK = b"  22 Dec 13:10:01 BINK    appended after the mark\r\n"

RECEIVED = {  # disk name -> old bytes (None: missing)
    "in/a.zip": b"PK\x03\x04" + bytes(range(256)) * 8,
    "in/report.txt": b"quarterly report\r\n",
    "in/missing.txt": None,
    "in/empty.dat": b"",
    "in/b.bin": b"\x1a\x00\xff\r\n",
    "in/setup.exe": b"MZ\x90\x00",  # a program, asked whether it carries capabilities
}
RECEIVED_NAMES = {"in/a.zip", "in/REPORT.TXT", "in/missing.txt", "in/empty.dat", "in/b.bin",
                  "in/setup.exe"}
PROGRAMS = {"in/setup.exe"}
# An attribute of the log, which the new log must keep.
LOG_ATTRIBUTE = ("user.mailer", b"binkley")

OUTSIDERS = {  # files the run must never touch
    "in/0a1b2c3d.we5": b"a mail bundle",
    "in/old.txt": b"received long ago",
    "in/unrelated.txt": b"not in the log",
    "notes.txt": b"the sysop's notes\r\n",
}

OLD_JOURNAL = (marked(received(b"in/earlier.txt")) + b"\r\n"
               + marked(received(b"in/earlier2.txt")) + b"\r\n")


def old_log():
    return b"".join(line + end for line, end in LINES) + AFTER_MARK


def new_log():
    """What a completed run leaves as the log."""
    return b"".join(rewritten(line) + b"\r\n" for line, _ in LINES) + AFTER_MARK


def journal_additions():
    """The lines a completed run adds to the journal."""
    return b"".join(marked(line) + b"\r\n" for line, _ in LINES if redated_line(line))


def redated_line(line):
    if line[18:32] != b"BINK Received-":
        return False
    path = line[37:]
    return path[-3:][:2] not in (b"mo", b"tu", b"we", b"th", b"fr", b"sa", b"su", b"pk")


def rewritten(line):
    return marked(line) if redated_line(line) else line


class Layout:
    """Where the log lies, and so the temporary log; and whether the file
    system can swap two files in one step."""

    def __init__(self, name, log, temporary_log, leftover=False, swaps=True):
        self.name = name
        self.log = log
        self.temporary_log = temporary_log
        self.leftover = leftover  # a temporary log that a stopped run left
        self.swaps = swaps

    def injections(self):
        """What every traced run gets: a file system that cannot swap answers
        the swap with EINVAL."""
        return [] if self.swaps else ["renameat2:error=EINVAL:when=1"]

    def build(self, directory):
        """Lays the scenario out in an empty directory."""
        os.umask(0o022)  # nothing group- or world-writable by accident
        os.makedirs(os.path.join(directory, "in"))
        os.makedirs(os.path.join(directory, os.path.dirname(self.log)), exist_ok=True)
        files = {self.log: old_log(), JOURNAL: OLD_JOURNAL}
        if self.leftover:
            files[self.temporary_log] = b"half a log from a run that was stopped\r\n"
        files.update({name: data for name, data in RECEIVED.items() if data is not None})
        files.update(OUTSIDERS)
        for name, data in files.items():
            path = os.path.join(directory, name)
            with children.FILES_OR_START, open(path, "wb") as f:
                f.write(data)
            if name in PROGRAMS:
                os.chmod(path, 0o755)
            os.utime(path, (OLD_DATE, OLD_DATE))
        log = os.path.join(directory, self.log)
        os.chmod(log, 0o640)  # not what a new file gets, so the copy of the mode shows
        try:
            os.setxattr(log, *LOG_ATTRIBUTE)
        except OSError:
            pass  # a file system without user attributes
        if os.geteuid() == 0:
            give_to_mailer(directory)


def give_to_mailer(directory):
    """Makes everything in the scenario the mailer's, as its own files lie on
    a BBS: a run started by root takes on the log owner's identity, and then
    needs to write the directories, the journal and the received files."""
    for root, dirs, names in os.walk(directory):
        for name in [root] + [os.path.join(root, entry) for entry in dirs + names]:
            os.chown(name, NOBODY, NOBODY, follow_symlinks=False)


@contextlib.contextmanager
def top_directory(prefix):
    """A scratch directory for scenarios, which the mailer may pass through
    to reach its own directories inside (made 0700 by tempfile)."""
    with tempfile.TemporaryDirectory(prefix=prefix) as top:
        os.chmod(top, 0o711)
        yield top


LAYOUTS = {
    "beside": Layout("beside", "bink.log", "bink.$$$"),
    # The first dot is in the directory's name: the temporary log lies in the
    # current directory, and the rename moves it into mail.d.
    "moved": Layout("moved", "mail.d/bink.log", "mail.$$$", leftover=True),
    "no-swap": Layout("no-swap", "bink.log", "bink.$$$", swaps=False),
}


def log_attribute(directory, log):
    """The value of the log's attribute, or None."""
    try:
        return os.getxattr(os.path.join(directory, log), LOG_ATTRIBUTE[0])
    except OSError:
        return None


def snapshot(directory):
    """Every file under directory: path -> (kind, bytes, mode, owner, mtime)."""
    files = {}
    for root, dirs, names in os.walk(directory):
        for name in dirs + names:
            path = os.path.join(root, name)
            status = os.lstat(path)
            relative = os.path.relpath(path, directory)
            if stat.S_ISREG(status.st_mode):
                with children.FILES_OR_START, open(path, "rb") as f:
                    data = f.read()
                files[relative] = ("file", data, stat.S_IMODE(status.st_mode),
                                   (status.st_uid, status.st_gid), status.st_mtime_ns)
            elif stat.S_ISDIR(status.st_mode):
                files[relative] = ("dir", b"", 0, None, 0)
            else:
                files[relative] = ("other", b"", stat.S_IMODE(status.st_mode), None, 0)
    return files


def is_received(path):
    return path.lower() in {name.lower() for name in RECEIVED_NAMES}


def redated(entry):
    return entry[4] > (OLD_DATE + 86400) * 10**9


def summary(files):
    """What two runs must agree on: everything but exact dates and the
    journal, which a repeated run may lengthen."""
    result = {}
    for path, (kind, data, mode, owner, _) in files.items():
        if path == JOURNAL:
            continue
        result[path] = (kind, data, mode, owner, redated(files[path]))
    return result
