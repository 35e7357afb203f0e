"""Drawing of icon glyphs on a 24-unit design grid, placed and scaled into a
picture. Strokes are round-capped and round-joined; their width is given in
pixels at GUI scale 1 and converted to grid units, so that every icon shows
the same line weight whatever its box."""

from svg import Svg, arc, circle_path, num, points, rounded_rect
import font
from palette import WHITE

GRID = 24.0


class Pen:
    def __init__(self, svg, x, y, size, colour=WHITE, weight_px=1.75):
        self.svg = svg
        self.x, self.y = x, y
        self.k = size / GRID
        self.colour = colour
        self.weight = weight_px / self.k
        self.items = []

    # Strokes ----------------------------------------------------------------

    def stroke(self, d, colour=None, opacity=None, weight=None, cap="round", dash=None):
        extra = f' stroke-dasharray="{dash}"' if dash else ""
        self.items.append(f'<path d="{d}" fill="none" stroke="{colour or self.colour}" stroke-width="{num(weight or self.weight)}" '
                          f'stroke-linecap="{cap}" stroke-linejoin="round"'
                          + (f' opacity="{num(opacity)}"' if opacity is not None else "") + f"{extra}/>")
        return self

    def fill(self, d, colour=None, opacity=None, evenodd=False):
        rule = ' fill-rule="evenodd"' if evenodd else ""
        self.items.append(f'<path d="{d}" fill="{colour or self.colour}"{rule}'
                          + (f' opacity="{num(opacity)}"' if opacity is not None else "") + "/>")
        return self

    def line(self, x1, y1, x2, y2, **style):
        return self.stroke(points([(x1, y1), (x2, y2)]), **style)

    def poly(self, pts, closed=False, **style):
        return self.stroke(points(pts, closed), **style)

    def arc(self, cx, cy, r, start, end, **style):
        return self.stroke(arc(cx, cy, r, start, end), **style)

    def circle(self, cx, cy, r, filled=False, **style):
        return self.fill(circle_path(cx, cy, r), **style) if filled else self.stroke(circle_path(cx, cy, r), **style)

    def rrect(self, x, y, w, h, r, filled=False, **style):
        d = rounded_rect(x, y, w, h, r)
        return self.fill(d, **style) if filled else self.stroke(d, **style)

    def text(self, string, x, y, size, anchor="middle", weight=None, tracking=0.0, **style):
        return self.stroke(font.text_path(string, x, y, size, anchor, tracking), weight=weight, **style)

    def arrowhead(self, x, y, direction, size=3.5, **style):
        """A chevron whose tip is at (x, y), pointing 'up', 'down', 'left' or 'right'."""
        dx, dy = {"up": (0, 1), "down": (0, -1), "left": (1, 0), "right": (-1, 0)}[direction]
        px, py = -dy, dx
        return self.poly([(x + size * (dx + px), y + size * (dy + py)), (x, y), (x + size * (dx - px), y + size * (dy - py))], **style)

    def pointer(self, x, y, dx, dy, size=3.5, **style):
        """A chevron whose tip is at (x, y), pointing along the vector (dx, dy)."""
        length = (dx * dx + dy * dy) ** 0.5
        ux, uy = dx / length, dy / length
        px, py = -uy, ux
        return self.poly([(x - size * (ux - px), y - size * (uy - py)), (x, y), (x - size * (ux + px), y - size * (uy + py))], **style)

    def turning_arrow(self, cx, cy, r, start, end, **style):
        """The clockwise arc from 'start' to 'end' (turns from twelve o'clock), with a
        head at 'start' pointing back against the arc: a counter-clockwise arrow."""
        import math
        from svg import polar
        self.arc(cx, cy, r, start, end, **style)
        x, y = polar(cx, cy, r, start)
        angle = 2 * math.pi * start
        return self.pointer(x, y, -math.cos(angle), -math.sin(angle), **style)

    # Output -----------------------------------------------------------------

    def done(self):
        self.svg.body.append(f'<g transform="translate({num(self.x)} {num(self.y)}) scale({num(self.k)})">')
        self.svg.body.extend(self.items)
        self.svg.body.append("</g>")
        self.items = []
        return self.svg


def glyph_box(width_px, height_px):
    """The side of the square a glyph fills in a box of the given size (GUI scale 1)."""
    side = min(width_px, height_px)
    if side >= 30:
        return side - 12
    if side >= 22:
        return side - 6
    return side - 3


def icon(size, draw, colour=WHITE, comment=None, glyph=None, weight_px=None):
    """A picture of the given pixel size holding one glyph, centred.
    'draw' receives a Pen on the 24-unit grid."""
    width, height = size[0], size[1]
    svg = Svg(width, height, view=(width / 2, height / 2), comment=comment)
    side = glyph if glyph is not None else glyph_box(width / 2, height / 2)
    weight = weight_px if weight_px is not None else (1.75 if side >= 17 else 1.5)
    pen = Pen(svg, (width / 2 - side) / 2, (height / 2 - side) / 2, side, colour, weight)
    draw(pen)
    return pen.done()
