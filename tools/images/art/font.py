"""A monoline stroke font, drawn by the pictures as stroked paths (no system
font is involved, so the pictures render the same everywhere).

Glyphs live on a grid whose capital height is 10 units, y down, the baseline
at y = 10; lower-case letters stand 6.5 units high. A glyph is its advance
and a list of strokes: polylines of points and clockwise arcs.
"""

from svg import arc, circle_path, num, points, rounded_rect


def _l(*pts):
    return ("line", pts)


def _a(cx, cy, r, start, end):
    return ("arc", (cx, cy, r, start, end))


def _o(cx, cy, r):
    return ("circle", (cx, cy, r))


def _stadium(x, y, w, h):
    return ("round", (x, y, w, h))


GLYPHS = {
    "A": (8, [_l((0, 10), (4, 0), (8, 10)), _l((1.5, 6.4), (6.5, 6.4))]),
    "B": (6.8, [_l((3.8, 5), (0, 5)), _l((3.8, 0), (0, 0), (0, 10), (4.2, 10)), _a(3.8, 2.5, 2.5, 0, 0.5), _a(4.2, 7.5, 2.5, 0, 0.5),
                _l((3.8, 5), (4.2, 5))]),
    "C": (9, [_a(5, 5, 5, 0.375, 1.125)]),
    "D": (8, [_l((3, 0), (0, 0), (0, 10), (3, 10)), _a(3, 5, 5, 0, 0.5)]),
    "E": (6, [_l((6, 0), (0, 0), (0, 10), (6, 10)), _l((0, 5), (5, 5))]),
    "F": (6, [_l((6, 0), (0, 0), (0, 10)), _l((0, 5), (5, 5))]),
    "G": (10, [_a(5, 5, 5, 0.25, 1.125), _l((10, 5), (6, 5))]),
    "H": (7, [_l((0, 0), (0, 10)), _l((7, 0), (7, 10)), _l((0, 5), (7, 5))]),
    "I": (0, [_l((0, 0), (0, 10))]),
    "K": (6.5, [_l((0, 0), (0, 10)), _l((6, 0), (0, 6)), _l((2.2, 4.2), (6.5, 10))]),
    "L": (5.5, [_l((0, 0), (0, 10), (5.5, 10))]),
    "M": (9, [_l((0, 10), (0, 0), (4.5, 8), (9, 0), (9, 10))]),
    "N": (7.5, [_l((0, 10), (0, 0), (7.5, 10), (7.5, 0))]),
    "O": (10, [_o(5, 5, 5)]),
    "P": (6.6, [_l((0, 10), (0, 0), (3.8, 0)), _a(3.8, 2.75, 2.75, 0, 0.5), _l((3.8, 5.5), (0, 5.5))]),
    "Q": (10, [_o(5, 5, 5), _l((6.8, 6.8), (10.2, 10.2))]),
    "R": (6.8, [_l((0, 10), (0, 0), (3.8, 0)), _a(3.8, 2.75, 2.75, 0, 0.5), _l((3.8, 5.5), (0, 5.5)), _l((3.6, 5.5), (6.8, 10))]),
    "S": (6.4, [_a(3.2, 2.5, 2.5, 0.5, 1.22), _a(3.2, 7.5, 2.5, 0, 0.72)]),
    "T": (7, [_l((0, 0), (7, 0)), _l((3.5, 0), (3.5, 10))]),
    "U": (7, [_l((0, 0), (0, 6.5)), _a(3.5, 6.5, 3.5, 0.25, 0.75), _l((7, 6.5), (7, 0))]),
    "V": (8, [_l((0, 0), (4, 10), (8, 0))]),
    "W": (11, [_l((0, 0), (2.75, 10), (5.5, 2.5), (8.25, 10), (11, 0))]),
    "X": (7, [_l((0, 0), (7, 10)), _l((7, 0), (0, 10))]),
    "Y": (7, [_l((0, 0), (3.5, 5), (7, 0)), _l((3.5, 5), (3.5, 10))]),
    "Z": (7, [_l((0, 0), (7, 0), (0, 10), (7, 10))]),
    "0": (6.4, [_stadium(0, 0, 6.4, 10)]),
    "1": (3.2, [_l((0, 2), (3, 0), (3, 10))]),
    "2": (6.6, [_a(3.2, 3.2, 3.2, 0.78, 1.35), _l((5.79, 5.08), (0, 10), (6.6, 10))]),
    "3": (6.4, [_a(3.2, 2.5, 2.5, 0.8, 1.5), _a(3.2, 7.5, 2.5, 0, 0.7)]),
    "4": (7, [_l((5, 10), (5, 0), (0, 7), (7, 7))]),
    "5": (6.6, [_l((6, 0), (0.8, 0), (0.63, 4.76)), _a(3.3, 6.7, 3.3, 0.85, 1.62)]),
    "6": (6.6, [_o(3.3, 6.7, 3.3), _l((0.3, 5.4), (4, 0))]),
    "7": (6.5, [_l((0, 0), (6.5, 0), (2.2, 10))]),
    "8": (6.4, [_o(3.2, 2.45, 2.45), _o(3.2, 7.3, 2.7)]),
    "9": (6.6, [_o(3.3, 3.3, 3.3), _l((6.3, 4.6), (2.6, 10))]),
    ".": (0.4, [_l((0.18, 9.8), (0.22, 9.8))]),
    "-": (4, [_l((0, 5.5), (4, 5.5))]),
    "+": (6, [_l((0, 5), (6, 5)), _l((3, 2), (3, 8))]),
    "±": (6, [_l((0, 4), (6, 4)), _l((3, 1), (3, 7)), _l((0, 9.6), (6, 9.6))]),
    "/": (4, [_l((0, 10), (4, 0))]),
    "%": (7, [_o(1.5, 2, 1.5), _o(5.5, 8, 1.5), _l((6.5, 0), (0.5, 10))]),
    "z": (5, [_l((0, 3.5), (5, 3.5), (0, 10), (5, 10))]),
    "s": (4.6, [_a(2.3, 5.15, 1.65, 0.5, 1.22), _a(2.3, 8.35, 1.65, 0, 0.72)]),
    "k": (4.8, [_l((0, 0), (0, 10)), _l((4.6, 3.5), (0, 7.6)), _l((1.7, 6.1), (4.8, 10))]),
    " ": (3, []),
}

GAP = 2.0


def measure(text, tracking=0.0):
    """Width of the text in grid units (capital height 10)."""
    if not text:
        return 0.0
    width = sum(GLYPHS[c][0] for c in text) + (GAP + tracking) * (len(text) - 1)
    return width


def text_path(text, x, y, size, anchor="middle", tracking=0.0):
    """Path data of the text; (x, y) is the anchor point at the baseline's
    height, 'size' the capital height in output units."""
    k = size / 10.0
    width = measure(text, tracking) * k
    left = {"start": x, "middle": x - width / 2, "end": x - width}[anchor]
    top = y - size
    parts = []
    cursor = left
    for c in text:
        advance, strokes = GLYPHS[c]
        for kind, data in strokes:
            parts.append(_stroke(kind, data, cursor, top, k))
        cursor += (advance + GAP + tracking) * k
    return " ".join(parts)


def _stroke(kind, data, ox, oy, k):
    if kind == "line":
        return points([(ox + px * k, oy + py * k) for px, py in data])
    if kind == "arc":
        cx, cy, r, start, end = data
        return arc(ox + cx * k, oy + cy * k, r * k, start, end)
    if kind == "circle":
        cx, cy, r = data
        return circle_path(ox + cx * k, oy + cy * k, r * k)
    x, y, w, h = data
    return rounded_rect(ox + x * k, oy + y * k, w * k, h * k, min(w, h) * k / 2)


def text(svg, string, x, y, size, colour, weight=None, anchor="middle", tracking=0.0, opacity=None):
    """Adds the text as one stroked path; the stroke is 0.16 of the capital height unless given."""
    svg.path(text_path(string, x, y, size, anchor, tracking), fill="none", stroke=colour,
             stroke_width=float(weight if weight is not None else size * 0.16), stroke_linecap="round",
             stroke_linejoin="round", opacity=opacity)
    return svg


__all__ = ["measure", "text_path", "text", "num"]
