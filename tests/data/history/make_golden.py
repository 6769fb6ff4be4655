#!/usr/bin/env python3
"""Writes the golden history files byte by byte, independently of the C++ writer.

empty.bin: two empty groups, saved at 787,000,000.5 s after the 2001 reference date (48 bytes).
small.bin: built-in "rpm" [1200, 1300] from 1 and "temp" [50.5, NaN, 51.25] from 0, 3 samples;
           custom "TC0P" [45] from 2, "Tp0A" [] from 3 and "Tä01" [-1.5] from 2, 3 samples.
"""
import math
import struct


def group(total, series):
    out = struct.pack("<qQ", total, len(series))
    for key in sorted(series, key=lambda k: k.encode()):
        first, values = series[key]
        raw = key.encode()
        out += struct.pack("<Q", len(raw)) + raw + struct.pack("<qq", first, len(values))
        out += b"".join(struct.pack("<f", v) for v in values)
    return out


def archive(saved_at, built_in, custom):
    return b"NORLOH01" + struct.pack("<d", saved_at) + group(*built_in) + group(*custom)


if __name__ == "__main__":
    with open("empty.bin", "wb") as f:
        f.write(archive(787000000.5, (0, {}), (0, {})))
    with open("small.bin", "wb") as f:
        f.write(archive(787000000.5,
                        (3, {"temp": (0, [50.5, math.nan, 51.25]), "rpm": (1, [1200.0, 1300.0])}),
                        (3, {"TC0P": (2, [45.0]), "Tp0A": (3, []), "Tä01": (2, [-1.5])})))
