#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/. Run it again after changing a
seed; the files it writes are committed."""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
CRLF = b"\r\n"
MARK = b"\x1a"


def repeat(byte, count):
    """The fuzz input's way of saying: this byte, count times."""
    return b"\xf5" + struct.pack(">H", count) + byte


def received(path, stamp=b"09:12:44", tag=b"BINK"):
    return b"+ 14 Mar " + stamp + b" " + tag + b" Received-ZMod " + path


SESSION = [
    b"",
    b"----------  Mon 14 Mar 2022, BinkleyTerm 2.60",
    b"+ 14 Mar 09:12:40 BINK begin, BinkleyTerm Version 2.60",
    b": 14 Mar 09:12:44 BINK Remote Uses BinkleyTerm Version 2.60",
    received(b"in/REPORT.TXT"),
    received(b"in/0A1B2C3D.we5"),
    received(b"in/12AB34CD.pkt"),
    received(b"in/OLD.TXT", tag=b"BINk"),
    received(b"in/0A1B2C3D.WE5"),
    received(b"in/EMPTY.TXT"),
    received(b"in/NEW.TXT"),
    received(b"in/clip.mov"),
    received(b"in/sub/NODE.LST"),
    received(b"FILES.BBS"),
    b"+ 14 Mar 09:12:52 BINK End of connection attempt",
]

LONG = repeat(b"x", 65535)

# Logs as the pass reads them (see expand.h for the repeat code).
LOGS = {
    "session": CRLF.join(SESSION) + CRLF,
    "empty": b"",
    "only_mark": MARK,
    "line_ends": b"a\r\nb\rc\nd\r\n\n\ne\n\rf\r\r\ng\n\r\nh",
    "no_line_end": b"last line without a line end",
    "mark_last_byte": b"a\r\nb" + MARK,
    "mark_cuts_line": b"a\r\n" + received(b"in/REPORT.TXT")[:30] + MARK + b"more\r\nlines\r\n",
    "mark_after_line_end": b"a\r\n" + MARK + received(b"in/REPORT.TXT") + CRLF,
    "mark_in_journal_line": received(b"in/REPORT.TXT") + MARK + b"\r\n",
    "long_line": LONG + b"yz\r\nnext\r\n",
    "long_exactly_examined": LONG + b"\r\nnext\r\n",
    "long_line_feed_then_cr": repeat(b"x", 65534) + b"\n\r\nafter",
    "long_cut_by_mark": LONG + b"tail" + MARK + b"after\r\n",
    "long_mark_last": LONG + b"tail" + MARK,
    "long_received": received(b"in/") + LONG + CRLF,
    "received_read_only": received(b"in/READONLY.TXT") + CRLF,
    "received_missing_directory": received(b"nodir/X.TXT") + CRLF,
    "received_device": received(b"COM1:") + CRLF,
    "received_directory": received(b"in/sub") + CRLF,
    "received_short": received(b"")[:34] + CRLF,
    "received_trailing_blank": received(b"in/0A1B2C3D.we5 ") + CRLF,
}

# (block size byte, how byte, four piece bytes) for the line reader.
READER_HEADERS = [
    bytes([0x7F, 0, 0, 0, 0, 0]),          # 128-byte blocks, read as a disk file
    bytes([0x00, 2, 2, 0, 6, 1]),          # 1-byte blocks, device pieces
    bytes([0xF0, 3, 2, 0, 6, 1]),          # 64 KiB blocks, pieces of 3, 1, 7, 2
    bytes([0xF1, 3 | 8, 255, 0, 17, 254]), # 65,535-byte blocks, big pieces
    bytes([0xF9, 1 | 4, 0xFF, 0xFF, 0xFF, 0xFF]),  # 129-byte blocks, ask twice
]
READER_LOGS = ["session", "line_ends", "mark_cuts_line", "mark_after_line_end",
               "long_line", "long_exactly_examined", "long_line_feed_then_cr",
               "long_cut_by_mark", "only_mark", "no_line_end"]


def frame(line):
    if len(line) < 0xFE:
        return bytes([len(line)]) + line
    return b"\xff" + struct.pack(">H", len(line)) + line


HANDLED = {
    "session": b"\x00" + b"".join(frame(line) for line in SESSION),
    "session_line_by_line": b"\x01" + b"".join(frame(line) for line in SESSION),
    "line_bytes": b"\x01" + frame(b"a\rb\nc\x1a\x00\xff") + frame(received(b"in/REPORT.TXT\r")),
    "refusals": b"\x01" + frame(received(b"in/REPORT.TXT")) + frame(received(b"in/READONLY.TXT")),
    "long_line": b"\x00" + frame(received(b"in/EMPTY.TXT")) + b"\xfe" + LONG + b"yz\r\n",
    "long_received": b"\x01\xfe" + received(b"in/") + LONG + CRLF,
}


def write(target, name, data):
    directory = HERE / "corpus" / target
    directory.mkdir(parents=True, exist_ok=True)
    (directory / name).write_bytes(data)


def main():
    for name, log in LOGS.items():
        write("rewrite_pass", name, log)
    for i, header in enumerate(READER_HEADERS):
        for name in READER_LOGS:
            write("line_reader", f"{name}_{i}", header + LOGS[name])
    for name, data in HANDLED.items():
        write("handle_log_line", name, data)


if __name__ == "__main__":
    main()
