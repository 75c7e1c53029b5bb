#!/usr/bin/env python3
"""Writes tests/at_seconds.txt, the table of deals at chosen seconds that the
end-to-end tests and the browser tests share, from a model of the deal made
apart from the program: the seed of a second, the generator, the shuffle with
its floating-point draw, and the group files of the table's plain rosters.
The program's tests then require its bytes, run by run; the model is what
the bytes were first taken from, so a change of the program's deal cannot
slip into the table unseen.

    python3 tests/at_seconds_model.py           # rewrite the table
    python3 tests/at_seconds_model.py --check   # fail if it differs
"""
import math
import sys
from fractions import Fraction
from pathlib import Path

TABLE = Path(__file__).with_name("at_seconds.txt")

# 0 (no positive clock reading), 1, the last and first second around the end
# of signed 32 bits, 2^32 (the seconds wrap to seed 0) and 2^53 - 1, the
# latest second --at and the page take.
SECONDS = [0, 1, 2**31 - 1, 2**31, 2**32, 2**53 - 1]


def seed_of(second):
    return 0xFFFFFFFF if second < 1 else second % 2**32


class Generator:
    def __init__(self, seed):
        self.state = seed
        self.next()

    def next(self):
        self.state = (self.state * 22695477 + 1) % 2**32
        return (self.state >> 16) & 0x7FFF


def deal_order(count, seed):
    """Position i swaps with the floor of (i + 1) times the double nearest to
    r / 32767, for i from 1 to count - 2."""
    generator = Generator(seed)
    order = list(range(count))
    for i in range(1, count - 1):
        scale = Fraction(float(Fraction(generator.next(), 32767)))
        j = math.floor((i + 1) * scale)
        order[i], order[j] = order[j], order[i]
    return order


def record(line):
    """A plain entry line (no CR, no 0x1A, under 255 bytes) as a group file
    holds it: first byte dropped, fifth a space, cut at "|", or with its line
    end kept when it has none."""
    text = line[1:4] + b" " + line[5:] if len(line) >= 5 else line[1:]
    if b"|" in text:
        return text[: text.index(b"|")] + b"\r\n"
    return text + b"\r\n\r\n"


def deal(roster, second):
    lines = roster.split(b"\n")
    count, size = int(lines[0]), int(lines[1])
    entries = lines[2 : 2 + count]
    order = deal_order(count, seed_of(second))
    files = {}
    for position, entry in enumerate(order):
        group = position // size
        if group < 16:
            name = chr(ord("A") + group) + ".txt"
            files[name] = files.get(name, b"") + record(entries[entry])
    left_out = count - min(count, 16 * size)
    messages = b""
    if left_out > 0:
        messages = (
            f"groupdeal: quelm.txt: {left_out} of {count} entries "
            f"{'fits' if left_out == 1 else 'fit'} in no group (at most 16 groups of {size}) and "
            f"{'was' if left_out == 1 else 'were'} left out\n"
        ).encode()
    return files, messages


def escape(data):
    out = []
    for k, byte in enumerate(data):
        if byte == 0x5C:
            out.append("\\\\")
        elif byte == 0x0A:
            out.append("\\n")
        elif byte == 0x0D:
            out.append("\\r")
        elif 0x20 < byte < 0x7F or (byte == 0x20 and k + 1 < len(data)):
            out.append(chr(byte))
        else:
            out.append(f"\\x{byte:02x}")
    return "".join(out)


def rosters():
    ten = b"10\n3\n" + b"".join(b"#00%d:Name%d|remark\n" % (i, i) for i in range(10))
    seventeen = b"17\n1\n" + b"".join(b"#e%02d:%02d\n" % (i, i) for i in range(17))
    return [
        ("ten entries into groups of three", ten),
        ("seventeen entries one a group, one left out", seventeen),
    ]


# Values of --at, and of the page's second field, that are refused, with
# the one line the program prints and the page shows. Only values both can
# carry: a command-line argument holds no NUL, a text field no line end.
ALLOWED = "a whole number of seconds from 0 to 9007199254740991"
REFUSED = [
    (b"", b'""'),
    (b"12x", b'"12x"'),
    (b"-1", b'"-1"'),
    (b"+1", b'"+1"'),
    (b" 1", b'" 1"'),
    (b"1 ", b'"1 "'),
    (b"1\t", b'"1\\x09"'),
    (b"1e3", b'"1e3"'),
    (b"1.0", b'"1.0"'),
    (b"0x10", b'"0x10"'),
    (b"one", b'"one"'),
    (b"9007199254740992", b'"9007199254740992"'),
    (b"18446744073709551617", b'"18446744073709551617"'),
    ("\uff11".encode(), b'"\\xef\\xbc\\x91"'),  # a full-width digit one
    (b'2"3\\4', b'"2\\"3\\\\4"'),
    (b"1" * 32 + b"x", b'"' + b"1" * 32 + b'"... (33 bytes)'),
    (b"9" * 5000, b'"' + b"9" * 32 + b'"... (5000 bytes)'),
]


def table():
    lines = [
        "# Deals at chosen seconds: each roster dealt at each second, with the",
        "# exit code, standard error and group files the deal gives. Read by",
        "# tests/end_to_end_test.cpp (groupdeal --at SECOND, and the clock pinned",
        "# at SECOND) and web/test/browser_test.mjs (the page at SECOND).",
        "# Written by tests/at_seconds_model.py; do not edit by hand.",
        "#",
        "# roster NAME      a roster; its bytes follow on a line: bytes ESCAPED",
        "# at SECOND        a deal of the last roster at SECOND; then exit CODE,",
        "#                  stderr ESCAPED and one line file NAME ESCAPED a file",
        "# refused VALUE    a value of --at (or of the page's field) that is",
        "#                  refused; then message ESCAPED, the line printed",
        "# ESCAPED is the bytes with \\\\, \\n, \\r and \\xNN (any byte, a last",
        "# space among them) standing for themselves.",
    ]
    for name, roster in rosters():
        lines += ["", f"roster {name}", f"bytes {escape(roster)}"]
        for second in SECONDS:
            files, messages = deal(roster, second)
            lines += [f"at {second}", "exit 0", f"stderr {escape(messages)}".rstrip()]
            lines += [f"file {name} {escape(data)}" for name, data in sorted(files.items())]
    lines.append("")
    for value, quoted in REFUSED:
        message = b"groupdeal: --at: " + quoted + b" is not " + ALLOWED.encode() + b"\n"
        lines += [f"refused {escape(value)}".rstrip(), f"message {escape(message)}"]
    return "\n".join(lines) + "\n"


def main():
    text = table()
    if sys.argv[1:] == ["--check"]:
        if TABLE.read_text() != text:
            sys.exit(f"{TABLE} differs from the model's deals: run python3 {sys.argv[0]} and look at the difference")
        print(f"{TABLE.name}: the model deals every row as the table says")
        return
    TABLE.write_text(text)


if __name__ == "__main__":
    main()
