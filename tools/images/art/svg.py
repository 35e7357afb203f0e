"""A small SVG writer for the picture sources.

Only what JUCE's SVG reader draws is offered: paths and basic shapes with
flat fills, strokes, linear and radial gradients, opacity, transforms and
groups. Coordinates are written with at most three decimals.
"""

import math


def num(value):
    text = f"{value:.3f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def attrs(**values):
    parts = []
    for key, value in values.items():
        if value is None:
            continue
        name = key.rstrip("_").replace("_", "-")
        if isinstance(value, float):
            value = num(value)
        parts.append(f'{name}="{value}"')
    return " ".join(parts)


def polar(cx, cy, r, turn):
    """The point at a fraction of a clockwise turn from twelve o'clock."""
    angle = 2 * math.pi * turn
    return cx + r * math.sin(angle), cy - r * math.cos(angle)


def arc(cx, cy, r, start, end):
    """Path data of the clockwise arc from turn 'start' to turn 'end'."""
    span = (end - start) % 1.0 or 1.0
    x0, y0 = polar(cx, cy, r, start)
    if span >= 0.9999:
        x1, y1 = polar(cx, cy, r, start + 0.5)
        return (f"M {num(x0)} {num(y0)} A {num(r)} {num(r)} 0 1 1 {num(x1)} {num(y1)} "
                f"A {num(r)} {num(r)} 0 1 1 {num(x0)} {num(y0)}")
    x1, y1 = polar(cx, cy, r, end)
    large = 1 if span > 0.5 else 0
    return f"M {num(x0)} {num(y0)} A {num(r)} {num(r)} 0 {large} 1 {num(x1)} {num(y1)}"


def points(pts, closed=False):
    d = "M " + " L ".join(f"{num(x)} {num(y)}" for x, y in pts)
    return d + (" Z" if closed else "")


def rounded_rect(x, y, w, h, r):
    """Path data of a rounded rectangle (for shapes that need path data)."""
    r = min(r, w / 2, h / 2)
    return (f"M {num(x + r)} {num(y)} H {num(x + w - r)} A {num(r)} {num(r)} 0 0 1 {num(x + w)} {num(y + r)} "
            f"V {num(y + h - r)} A {num(r)} {num(r)} 0 0 1 {num(x + w - r)} {num(y + h)} H {num(x + r)} "
            f"A {num(r)} {num(r)} 0 0 1 {num(x)} {num(y + h - r)} V {num(y + r)} A {num(r)} {num(r)} 0 0 1 {num(x + r)} {num(y)} Z")


def circle_path(cx, cy, r):
    return (f"M {num(cx - r)} {num(cy)} A {num(r)} {num(r)} 0 1 1 {num(cx + r)} {num(cy)} "
            f"A {num(r)} {num(r)} 0 1 1 {num(cx - r)} {num(cy)} Z")


class Svg:
    """One picture: pixel size, a view box in drawing units and its elements."""

    def __init__(self, width, height, view=None, frames=1, comment=None):
        self.width = width
        self.height = height
        self.view = view or (width, height)
        self.frames = frames
        self.comment = comment
        self.defs = []
        self.body = []
        self._ids = 0

    # Elements ---------------------------------------------------------------

    def add(self, text):
        self.body.append(text)
        return self

    def path(self, d, **style):
        return self.add(f'<path d="{d}" {attrs(**style)}/>')

    def rect(self, x, y, w, h, rx=0, **style):
        return self.add(f'<rect {attrs(x=float(x), y=float(y), width=float(w), height=float(h), rx=float(rx) if rx else None)} {attrs(**style)}/>')

    def circle(self, cx, cy, r, **style):
        return self.add(f'<circle {attrs(cx=float(cx), cy=float(cy), r=float(r))} {attrs(**style)}/>')

    def line(self, x1, y1, x2, y2, **style):
        return self.path(points([(x1, y1), (x2, y2)]), **style)

    def group(self, inner, **style):
        self.body.append(f"<g {attrs(**style)}>")
        self.body.extend(inner.body if isinstance(inner, Svg) else inner)
        self.body.append("</g>")
        return self

    # Paint servers ----------------------------------------------------------

    def _new_id(self, prefix):
        self._ids += 1
        return f"{prefix}{self._ids}"

    def linear(self, stops, x1=0, y1=0, x2=0, y2=1, user=False):
        """A linear gradient; stops are (offset, colour[, opacity]). Returns url(#id)."""
        gid = self._new_id("g")
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        self.defs.append(f'<linearGradient id="{gid}" {attrs(x1=float(x1), y1=float(y1), x2=float(x2), y2=float(y2))}{units}>'
                         + "".join(_stop(s) for s in stops) + "</linearGradient>")
        return f"url(#{gid})"

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, user=False):
        gid = self._new_id("g")
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        self.defs.append(f'<radialGradient id="{gid}" {attrs(cx=float(cx), cy=float(cy), r=float(r))}{units}>'
                         + "".join(_stop(s) for s in stops) + "</radialGradient>")
        return f"url(#{gid})"

    # Output -----------------------------------------------------------------

    def text(self):
        vw, vh = self.view
        root = attrs(xmlns="http://www.w3.org/2000/svg", width=str(self.width), height=str(self.height),
                     viewBox=f"0 0 {num(vw)} {num(vh)}")
        if self.frames > 1:
            root += f' data-frames="{self.frames}"'
        lines = [f"<svg {root}>"]
        if self.comment:
            lines.append(f"  <!-- {self.comment} -->")
        if self.defs:
            lines.append("  <defs>")
            lines.extend("    " + d for d in self.defs)
            lines.append("  </defs>")
        depth = 1
        for element in self.body:
            if element.startswith("</"):
                depth -= 1
            lines.append("  " * depth + element)
            if element.startswith("<g"):
                depth += 1
        lines.append("</svg>")
        return "\n".join(lines) + "\n"


def _stop(stop):
    offset, colour = stop[0], stop[1]
    opacity = stop[2] if len(stop) > 2 else None
    return f'<stop {attrs(offset=float(offset), stop_color=colour, stop_opacity=float(opacity) if opacity is not None else None)}/>'
