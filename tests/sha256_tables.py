#!/usr/bin/env python3
"""Writes two tables from sha256sum, the standard tool anyone checks a draw
with, so that the program's SHA-256 and its --seed-from rule are held to it
rather than to themselves:

  tests/sha256_vectors.txt  the digests of byte strings of every length from
                            0 to 300, each made by the generator below,
                            which tests/sha256_test.cpp runs again;
  tests/seed_values.txt     values of --seed-from with the second each gives
                            (the first 8 hex digits of the digest of the
                            value without the spaces, tabs, CRs and LFs at
                            its ends), and values that are refused with the
                            program's message; read by the end-to-end tests,
                            and meant for the page's tests too.

    python3 tests/sha256_tables.py           # rewrite both tables
    python3 tests/sha256_tables.py --check   # fail if either differs
"""
import subprocess
import sys
from pathlib import Path

from at_seconds_model import escape

HERE = Path(__file__).parent
VECTORS = HERE / "sha256_vectors.txt"
SEED_VALUES = HERE / "seed_values.txt"
LONGEST = 300


def string_of_length(length):
    """The test string of a length: a 32-bit linear congruential generator
    started at the length, each byte the top 8 bits of the next state."""
    state = length
    out = bytearray()
    for _ in range(length):
        state = (state * 1103515245 + 12345) % 2**32
        out.append(state >> 24)
    return bytes(out)


def sha256sum(data):
    result = subprocess.run(["sha256sum"], input=data, capture_output=True, check=True, timeout=60)
    return result.stdout.split()[0].decode()


def trimmed(value):
    return value.strip(b" \t\r\n")


# Values named for a draw, with the trim at work, non-ASCII letters, and the
# shortest and longest values taken.
SEEDED = [
    b"abc",
    b"  \t abc\r\n",
    b"a \t b",
    b"\r\n\t x \t\r\n",
    b"7 12 19 23 38 41",
    b"drand quicknet round 34937812 randomness "
    b"8bd1b6a6e2e4f7c1a9f5d0f9c74b2c8e53e0c3b1a6d4a2f1e0b9c8d7e6f5a4b3",
    "Z\u00fcrich Lotto, 18. Dezember 2026: 4 9 17 21 33 45".encode(),
    "\u62bd\u7b7e \u2116 7".encode(),
    "it's \"quoted\" \\ back".encode(),
    b"x",
    b"0",
    bytes(range(0x21, 0x7F)) * 10 + b"0123",
    b"\n" + b"y" * 1000 + b" \t",
]

# Values refused, with the message the program prints.
ALLOWED = "give the public value named for the draw, 1 to 1000 bytes"
REFUSED = [
    (b"", '"" is empty once the spaces, tabs, CRs and LFs at its ends are dropped; ' + ALLOWED),
    (b" \t\r\n ", '" \\x09\\x0d\\x0a " is empty once the spaces, tabs, CRs and LFs at its ends are dropped; ' + ALLOWED),
    (b"q" * 1001, '"' + "q" * 32 + '"... (1001 bytes) is over 1000 bytes once the spaces, tabs, CRs and LFs at its '
     "ends are dropped; " + ALLOWED),
]


def vectors_text():
    lines = [
        "# SHA-256 digests from sha256sum of the byte strings of every length",
        "# from 0 to 300 that tests/sha256_tables.py makes (state = length; for",
        "# each byte state = state * 1103515245 + 12345 mod 2^32, the byte its top",
        "# 8 bits). Written by tests/sha256_tables.py; do not edit by hand.",
        "# digest LENGTH HEX",
    ]
    for length in range(LONGEST + 1):
        lines.append("digest %d %s" % (length, sha256sum(string_of_length(length))))
    return "\n".join(lines) + "\n"


def seed_values_text():
    lines = [
        "# Values of --seed-from and the second each deals at: the first 8 hex",
        "# digits of the SHA-256 of the value without the spaces, tabs, CRs and",
        "# LFs at its ends, from sha256sum. Read by tests/end_to_end_test.cpp,",
        "# and meant for the page's tests too. Written by tests/sha256_tables.py;",
        "# do not edit by hand.",
        "#",
        "# value ESCAPED     a value; then second N, the second it gives",
        "# refused ESCAPED   a value refused; then message ESCAPED, the line printed",
        "# ESCAPED is the bytes with \\\\, \\n, \\r and \\xNN (any byte, a last",
        "# space among them) standing for themselves.",
        "",
    ]
    for value in SEEDED:
        lines.append("value " + escape(value))
        lines.append("second %d" % int(sha256sum(trimmed(value))[:8], 16))
    for value, message in REFUSED:
        lines.append("refused " + escape(value))
        lines.append("message " + escape(("groupdeal: --seed-from: " + message + "\n").encode()))
    return "\n".join(lines) + "\n"


def main():
    tables = [(VECTORS, vectors_text()), (SEED_VALUES, seed_values_text())]
    if sys.argv[1:] == ["--check"]:
        stale = [path.name for path, text in tables if not path.exists() or path.read_text() != text]
        if stale:
            print("not what sha256sum gives; run python3 tests/sha256_tables.py: " + ", ".join(stale))
            return 1
        print("both tables match sha256sum")
        return 0
    for path, text in tables:
        path.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
