#!/usr/bin/env python3
"""Contrasts read from a screenshot, as a person sees them (the WCAG 2
ratio of relative luminances, 1 to 21).

    contrast.py text IMAGE X Y W H
        The text in that part of the image against the part's background
        (its most common colour): the text's own colour as the fifth
        strongest pixel reaches it, which anti-aliased edges only approach.
    contrast.py picture IMAGE X Y W H FACE_X
        A picture on a button in that part: each pixel that differs from the
        face (the pixel at column FACE_X of its own row, where the face
        shows beside the picture) against that face, the median of them.
    contrast.py colour IMAGE X Y W H
        The part's most common colour, as #rrggbb.

Prints the figure with two decimals.
"""

import collections
import statistics
import subprocess
import sys


def pixels(image, x, y, w, h):
    raw = subprocess.run(
        ["convert", image, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
        check=True, capture_output=True).stdout
    if len(raw) != w * h * 3:
        sys.exit(f"{image}: the part {w}x{h}+{x}+{y} is not inside the image")
    return [[tuple(raw[3 * (row * w + col):3 * (row * w + col) + 3]) for col in range(w)]
            for row in range(h)]


def luminance(rgb):
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def most_common(rows):
    return collections.Counter(p for row in rows for p in row).most_common(1)[0][0]


def differ(a, b):
    return any(abs(p - q) > 16 for p, q in zip(a, b))


def main():
    what, image = sys.argv[1], sys.argv[2]
    x, y, w, h = (int(v) for v in sys.argv[3:7])
    rows = pixels(image, x, y, w, h)
    if what == "colour":
        print("#%02x%02x%02x" % most_common(rows))
        return
    if what == "text":
        background = most_common(rows)
        strongest = sorted((contrast(p, background) for row in rows for p in row), reverse=True)
        print(f"{strongest[4]:.2f}")
        return
    face_x = int(sys.argv[7]) - x
    found = [contrast(p, row[face_x]) for row in rows for p in row if differ(p, row[face_x])]
    print(f"{statistics.median(found) if found else 1:.2f}")


main()
