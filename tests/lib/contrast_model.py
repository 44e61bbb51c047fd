"""The readability of color sets, written again from WCAG 2.x for the tests
and the benchmark: relative luminance with the sRGB curve, the contrast
ratio (L1 + 0.05) / (L2 + 0.05), and the reading of a set's values (each
palette value times 17; color 0 black, colors 1..15 the palette lines; the
16 attribute values two by two a foreground and a background)."""

from typing import List, Sequence, Tuple

Rgb = Tuple[int, int, int]


def linear(channel: int) -> float:
    c = channel / 255
    return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4


def luminance(rgb: Rgb) -> float:
    r, g, b = (linear(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a: Rgb, b: Rgb) -> float:
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def pair_ratios(palette: Sequence[Sequence[int]], attributes: Sequence[int]) -> List[float]:
    """The 8 pairs' ratios of a set of palette values 0..15 and attribute
    values 0..7."""
    def color(n: int) -> Rgb:
        return (0, 0, 0) if n == 0 else tuple(v * 17 for v in palette[n - 1])
    return [contrast(color(attributes[2 * i]), color(attributes[2 * i + 1])) for i in range(8)]


def values_of_record(lines: Sequence[str]) -> Tuple[List[List[int]], List[int]]:
    """The palette and attribute values of a record's lines (current
    layout: data name, 15 palette lines, attribute line, ...)."""
    palette = [[int(v) for v in line.split(",")] for line in lines[1:16]]
    attributes = [int(v) for v in lines[16].split(",") if v.strip()]
    return palette, attributes


def passes(ratios: Sequence[float], ratio: float, pairs: int = 8) -> bool:
    return sum(1 for r in ratios if r >= ratio) >= pairs
