#!/usr/bin/env python3
"""Compares two sets of timed logs made by scripts/unit-bytes.sh.

For each scenario: the bytes the unit received must be the same, and the
pause before each arrival of the first run is compared with the time between
the same bytes in the second. Prints the largest difference of a pause; exit
status 1 when bytes differ or a pause differs by more than the tolerance."""

import sys
from pathlib import Path


def arrivals(path):
    out = []
    for line in path.read_text(encoding="latin-1").splitlines():
        ms, _, text = line.partition("\t")
        data = bytearray()
        i = 0
        while i < len(text):
            if text.startswith("\\x", i):
                data.append(int(text[i + 2:i + 4], 16))
                i += 4
            else:
                data.append(ord(text[i]))
                i += 1
        out.append((int(ms), bytes(data)))
    return out


def times_by_offset(log):
    """The arrival time of every byte offset."""
    times = []
    for ms, data in log:
        times.extend([ms] * len(data))
    return times


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    before, after = Path(sys.argv[1]), Path(sys.argv[2])
    tolerance = int(sys.argv[3]) if len(sys.argv) > 3 else 60
    status = 0
    for old in sorted(before.glob("*.log")):
        new = after / old.name
        a, b = arrivals(old), arrivals(new) if new.exists() else []
        bytes_a = b"".join(d for _, d in a)
        bytes_b = b"".join(d for _, d in b)
        if bytes_a != bytes_b:
            n = next((i for i in range(min(len(bytes_a), len(bytes_b))) if bytes_a[i] != bytes_b[i]),
                     min(len(bytes_a), len(bytes_b)))
            print(f"{old.stem}: bytes differ at offset {n}: {bytes_a[n:n+40]!r} / {bytes_b[n:n+40]!r}")
            status = 1
            continue
        ta, tb = times_by_offset(a), times_by_offset(b)
        worst, where, offset = 0, 0, 0
        for i, (ms, data) in enumerate(a):
            if i > 0 and offset < len(tb):
                gap_a = ms - a[i - 1][0]
                gap_b = tb[offset] - tb[offset - 1]
                if abs(gap_a - gap_b) > worst:
                    worst, where = abs(gap_a - gap_b), offset
            offset += len(data)
        verdict = "same bytes" if worst <= tolerance else "PAUSE DIFFERS"
        if worst > tolerance:
            status = 1
        print(f"{old.stem}: {len(bytes_a)} bytes, {len(a)}/{len(b)} arrivals, {verdict}; "
              f"largest pause difference {worst} ms (at byte {where}); "
              f"whole run {a[-1][0] - a[0][0] if a else 0} / {b[-1][0] - b[0][0] if b else 0} ms")
    return status


if __name__ == "__main__":
    sys.exit(main())
