"""Slider thumbs and tracks, XY handles and gradients, and small markers."""

from palette import INK, MODULATION, ORANGE, UMBRAX_ORANGE, WHITE
from pen import Pen
from registry import picture
from svg import Svg, num

# Thumbs: square pictures; the slider draws them 0.8 of its thickness wide.
# A horizontal slider's thumb is an upright fader cap, a vertical slider's a
# flat one. name: (cap top, cap bottom, grip line, outline)
THUMBS = {
    "bright": ("#FFFFFF", "#E3E9EB", "#1AA2C0", "#FFFFFF"),
    "grey": ("#6A6A6A", "#4A4A4A", "#E6E6E6", "#8A8A8A"),
    "orange": ("#F77A35", "#E0560B", "#FFFFFF", "#FF9A60"),
    "orange_small": ("#F77A35", "#E0560B", "#FFFFFF", "#FF9A60"),
    "performance": ("#1A1A1A", "#0C0C0C", "#DA2700", "#BF8109"),
    "silver": ("#F2F5F6", "#C7D0D3", "#62747A", "#FFFFFF"),
    "teal": ("#35C9BB", "#179A8E", "#FFFFFF", "#6FE0D5"),
}


def _thumb(size, colours, upright, comment):
    top, bottom, grip, outline = colours
    svg = Svg(size[0], size[1], view=(100, 100), comment=comment)
    w, h = (40, 84) if upright else (84, 40)
    x, y = (100 - w) / 2, (100 - h) / 2
    svg.rect(x, y + 3, w, h, rx=10, fill="#000000", fill_opacity=0.3)
    svg.rect(x, y, w, h, rx=10, fill=svg.linear([(0, top), (1, bottom)]))
    svg.rect(x + 1, y + 1, w - 2, h - 2, rx=9, fill="none", stroke=outline, stroke_opacity=0.55, stroke_width=2)
    if upright:
        svg.line(50, y + 16, 50, y + h - 16, stroke=grip, stroke_width=7, stroke_linecap="round")
    else:
        svg.line(x + 16, 50, x + w - 16, 50, stroke=grip, stroke_width=7, stroke_linecap="round")
    return svg


for finish in ("bright", "grey", "orange", "orange_small", "performance", "silver"):
    picture(f"horizontal_slider_thumb_{finish}")(
        lambda name, size, finish=finish: _thumb(size, THUMBS[finish], True, f"thumb of a horizontal slider, {finish}"))
for finish in ("grey", "orange", "performance", "silver"):
    picture(f"vertical_slider_thumb_{finish}")(
        lambda name, size, finish=finish: _thumb(size, THUMBS[finish], False, f"thumb of a vertical slider, {finish}"))
picture("teal_slider_thumb")(lambda name, size: _thumb(size, THUMBS["teal"], True, "thumb of a horizontal slider, teal"))


# Vertical range slider track: a cap on top, a middle stretched to length, a cap below.
def _track_piece(name, size):
    svg = Svg(size[0], size[1], view=(32, 32), comment="range slider track (stretched middle, round caps)")
    w = 9
    x = (32 - w) / 2
    if name == "slider_track_top":
        svg.path(f"M {num(x)} 32 V 16 A {num(w / 2)} {num(w / 2)} 0 0 1 {num(x + w)} 16 V 32 Z", fill=INK, fill_opacity=0.55)
    elif name == "slider_track_bottom":
        svg.path(f"M {num(x)} 0 V 16 A {num(w / 2)} {num(w / 2)} 0 0 0 {num(x + w)} 16 V 0 Z", fill=INK, fill_opacity=0.55)
    else:
        svg.rect(x, 0, w, 32, fill=INK, fill_opacity=0.55)
    return svg


picture("slider_track_top", "slider_track_centre", "slider_track_bottom")(_track_piece)


# The range slider draws left_arrow_small and right_arrow_small untinted beside
# its track and the popup menus tint them: filled pointers in neutral ink.
@picture("left_arrow_small", "right_arrow_small")
def small_arrow(name, size):
    svg = Svg(size[0], size[1], view=(16, 16), comment="a pointer; untinted beside range sliders, tinted in menus")
    if name.startswith("left"):
        svg.path("M 11.5 3 L 4 8 L 11.5 13 Z", fill=INK, stroke=INK, stroke_width=1.5, stroke_linejoin="round")
    else:
        svg.path("M 4.5 3 L 12 8 L 4.5 13 Z", fill=INK, stroke=INK, stroke_width=1.5, stroke_linejoin="round")
    return svg


# XY pad handles, drawn into a square seven corner sizes wide around the value.
HANDLES = {"orange": (UMBRAX_ORANGE, WHITE), "grey": ("#708187", WHITE), "silver": ("#D5DEE2", "#FFFFFF"),
           "performance": ("#DA2700", "#BF8109")}


def _handle(name, size):
    fill, ring = HANDLES[name.rsplit("_", 1)[1]]
    svg = Svg(size[0], size[1], view=(100, 100), comment="XY pad handle")
    svg.circle(50, 50, 44, fill=fill, fill_opacity=0.16)
    svg.circle(50, 50, 30, fill=fill, fill_opacity=0.28)
    svg.circle(50, 52, 19, fill="#000000", fill_opacity=0.3)
    svg.circle(50, 50, 18, fill=fill, stroke=ring, stroke_width=4.5)
    return svg


for finish in HANDLES:
    picture(f"xy_control_point_{finish}")(_handle)


@picture("control_point")
def control_point(name, size):
    svg = Svg(size[0], size[1], view=(16, 16), comment="a curve point")
    svg.circle(8, 8, 6.5, fill="#FAEBD7", fill_opacity=0.25)
    svg.circle(8, 8, 4.2, fill="#FAEBD7")
    return svg


# The curve colours A to D are the four corners of the XY gradient: top left,
# top right, bottom left, bottom right.
GRADIENTS = {
    "default": ("#FF7A2F", "#2EC4B6", "#F4C20E", "#A06CFF"),
    "bright": ("#E8590C", "#1AA2C0", "#C99A00", "#7B4FD6"),
    "dark": ("#FCBA03", "#4FC3F7", "#FF5A5F", "#8BD35B"),
}


def _mix(a, b, t):
    ca = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    cb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join(f"{round(x + (y - x) * t):02X}" for x, y in zip(ca, cb))


@picture("xy_gradient_default", "xy_gradient_bright", "xy_gradient_dark")
def xy_gradient(name, size):
    top_left, top_right, bottom_left, bottom_right = GRADIENTS[name.rsplit("_", 1)[1]]
    width, height = size
    svg = Svg(width, height, comment="curve colours A, B, C, D in the corners (top left, top right, bottom left, bottom right)")
    # One row per pixel, each a horizontal gradient: the bilinear blend of the corners.
    for row in range(height):
        t = row / (height - 1)
        left, right = _mix(top_left, bottom_left, t), _mix(top_right, bottom_right, t)
        svg.rect(0, row, width, 1, fill=svg.linear([(0, left), (1, right)], x1=0.5 / width, x2=1 - 0.5 / width, y1=0, y2=0))
    # The skins read the curve colours from the corner pixels: those are exact.
    for x, y, colour in ((0, 0, top_left), (width - 1, 0, top_right), (0, height - 1, bottom_left), (width - 1, height - 1, bottom_right)):
        svg.rect(x, y, 1, 1, fill=colour)
    return svg


@picture("dot", "dot_dark")
def dot(name, size):
    svg = Svg(size[0], size[1], view=(16, 16), comment="a marker dot")
    svg.circle(8, 8, 5, fill=WHITE if name == "dot" else "#3A4548")
    return svg


@picture("button_on", "button_off")
def button(name, size):
    svg = Svg(size[0], size[1], view=(48, 48), comment="background of a plain drawable button")
    on = name == "button_on"
    svg.rect(2, 2, 44, 44, rx=8, fill=ORANGE if on else "#808080", fill_opacity=0.9 if on else 0.25,
             stroke=WHITE, stroke_opacity=0.25, stroke_width=2)
    return svg


@picture("error")
def error(name, size):
    svg = Svg(size[0], size[1], view=(32, 32), comment="a skin names a picture that does not exist")
    svg.rect(0, 0, 32, 32, rx=5, fill="#FF1F4B")
    svg.rect(2, 2, 28, 28, rx=3.5, fill="none", stroke="#FFFFFF", stroke_width=2.5)
    svg.line(16, 8, 16, 18, stroke="#FFFFFF", stroke_width=4, stroke_linecap="round")
    svg.line(16, 23.5, 16, 23.6, stroke="#FFFFFF", stroke_width=4.5, stroke_linecap="round")
    return svg


@picture("broken")
def broken(name, size):
    svg = Svg(size[0], size[1], view=(32, 32), comment="a skin lacks the key, or the picture does not decode")
    for row in range(4):
        for column in range(4):
            svg.rect(column * 8, row * 8, 8, 8, fill="#FF00FF" if (row + column) % 2 == 0 else "#000000")
    svg.line(3, 3, 29, 29, stroke="#FFFFFF", stroke_width=3, stroke_linecap="round")
    svg.line(29, 3, 3, 29, stroke="#FFFFFF", stroke_width=3, stroke_linecap="round")
    return svg


# Badges over the curve presets' previews: drawn untinted over the whole
# preview tile, so the glyph sits on a dark disc in the lower right corner.
def _corner(draw, comment):
    def make(name, size):
        svg = Svg(size[0], size[1], view=(34, 34), comment=comment)
        svg.circle(26, 26, 7.6, fill="#000000", fill_opacity=0.6)
        pen = Pen(svg, 20.5, 20.5, 11, WHITE, 1.3)
        draw(pen)
        return pen.done()
    return make


def _copy(p):
    p.rrect(3, 7, 11, 13, 2)
    p.rrect(9, 3, 11, 13, 2)


def _reset(p):
    p.turning_arrow(12, 12, 8, 0.14, 0.9)


def _invert(p):
    p.line(12, 3, 12, 21)
    p.poly([(7.5, 7.5), (12, 3), (16.5, 7.5)])
    p.poly([(7.5, 16.5), (12, 21), (16.5, 16.5)])


def _die(p):
    p.rrect(3.5, 3.5, 17, 17, 4)
    for x, y in ((8.5, 8.5), (12, 12), (15.5, 15.5)):
        p.circle(x, y, 1.6, filled=True)


picture("copy_corner")(_corner(_copy, "preset: copy of another curve"))
picture("reset_corner")(_corner(_reset, "preset: the default curve"))
picture("invert_corner")(_corner(_invert, "preset: the curve inverted"))
picture("die_corner")(_corner(_die, "preset: a random curve"))
