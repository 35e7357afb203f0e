"""The modulation board, the slot view and the modulator panels."""

from glyphs import glyph
from palette import INK, WHITE
from pen import Pen
from registry import picture
from svg import Svg, arc
import font


def _link(p, broken):
    # Two rounded chain links; a bypassed route is struck through.
    p.stroke("M 11 7.5 L 12.7 5.8 A 3.9 3.9 0 0 1 18.2 11.3 L 16.5 13")
    p.stroke("M 13 16.5 L 11.3 18.2 A 3.9 3.9 0 0 1 5.8 12.7 L 7.5 11")
    if broken:
        p.line(4, 4, 20, 20)
    else:
        p.line(9.5, 14.5, 14.5, 9.5)


@glyph("connect", comment="modulation on: the routes are linked")
def connect(p, name):
    _link(p, False)


@glyph("bypass", comment="modulation bypassed: the link is broken")
def bypass(p, name):
    _link(p, True)


def _hold(p):
    p.poly([(4, 17), (8, 17), (8, 12), (12.5, 12), (12.5, 7), (17, 7), (17, 14), (20, 14)])


@glyph("sample_and_hold_border", comment="global sample and hold: the held steps in a frame")
def sample_and_hold_border(p, name):
    p.rrect(1.5, 1.5, 21, 21, 4)
    _hold(p)


@glyph("sample_and_hold_no_border")
def sample_and_hold(p, name):
    _hold(p)


@glyph("plus", "plus_small")
def plus(p, name):
    p.line(12, 5, 12, 19)
    p.line(5, 12, 19, 12)


@glyph("plus_small_bordered", box=26, comment="an empty modulation slot")
def plus_bordered(p, name):
    p.rrect(2, 2, 20, 20, 4, dash="2.5 2.6", weight=p.weight * 0.8)
    p.line(12, 8, 12, 16)
    p.line(8, 12, 16, 12)


@picture("button_highlight")
def button_highlight(name, size):
    """Frames the open slot's button; tinted with modulator_highlight."""
    svg = Svg(size[0], size[1], view=(32, 32), comment="frame of the open slot's button")
    svg.rect(1.5, 1.5, 29, 29, rx=5, fill="none", stroke=WHITE, stroke_width=2.0)
    svg.rect(8, 28.5, 16, 2.5, rx=1.25, fill=WHITE)
    return svg


@glyph("mod_bank_switch_1_12", "mod_bank_switch_13_24", box=22, comment="the bank of slots shown")
def bank(p, name):
    top, bottom = ("1", "12") if name.endswith("1_12") else ("13", "24")
    p.text(top, 12, 9.5, 6.8, weight=1.6)
    p.text(bottom, 12, 21.5, 6.8, weight=1.6)
    p.line(7.5, 12, 16.5, 12, weight=1.1, opacity=0.6)


@glyph("one_way", comment="unipolar output")
def one_way(p, name):
    p.line(12, 19, 12, 5)
    p.poly([(8, 9), (12, 5), (16, 9)])
    p.line(6, 19.5, 18, 19.5)


@glyph("two_way", comment="bipolar output")
def two_way(p, name):
    p.line(12, 4, 12, 20)
    p.poly([(8.5, 7.5), (12, 4), (15.5, 7.5)])
    p.poly([(8.5, 16.5), (12, 20), (15.5, 16.5)])
    p.line(6, 12, 9.5, 12, opacity=0.6)
    p.line(14.5, 12, 18, 12, opacity=0.6)


@glyph("reset", colour=INK, comment="back to the default; neutral ink, some panels show it untinted")
def reset(p, name):
    p.turning_arrow(12, 12, 8, 0.14, 0.9)


@glyph("mapping_modulator", "mapping", comment="mapping mode: a modulation source wired to a target")
def mapping(p, name):
    p.stroke("M 3 9 C 5 3, 7 3, 9 9 S 13 15, 15 9")
    p.circle(18, 16, 3.5)
    p.line(18, 16, 18, 13.5)
    p.stroke("M 15 9 Q 17 9.5 17.3 11.5", dash="1.4 2")


@glyph("lfo_hz", comment="the rate in Hz")
def lfo_hz(p, name):
    p.text("Hz", 12.5, 16.5, 9)


def _note(p, x, y, dotted=False, scale=1.0):
    """A crotchet whose head sits at (x, y)."""
    from svg import num
    rx, ry = 3.1 * scale, 2.3 * scale
    d = (f"M {num(x - rx)} {num(y)} A {num(rx)} {num(ry)} 0 1 1 {num(x + rx)} {num(y)} "
         f"A {num(rx)} {num(ry)} 0 1 1 {num(x - rx)} {num(y)} Z")
    p.fill(d, evenodd=False)
    p.line(x + rx - 0.5 * scale, y - 0.6 * scale, x + rx - 0.5 * scale, y - 12 * scale)
    if dotted:
        p.circle(x + rx + 3 * scale, y, 1.3 * scale, filled=True)


@glyph("lfo_note", comment="the rate in note lengths")
def lfo_note(p, name):
    _note(p, 9, 17)
    p.stroke("M 11.6 5 Q 16 6.5 16.5 11", weight=p.weight)


@glyph("sync", comment="follow the host's transport")
def sync(p, name):
    p.arc(12, 12, 8, 0.05, 0.42)
    p.arc(12, 12, 8, 0.55, 0.92)
    p.poly([(16.5, 19.5), (13.4, 19.9), (14.2, 16.9)])
    p.poly([(7.5, 4.5), (10.6, 4.1), (9.8, 7.1)])


def _tall_icon(size, draw, comment):
    """A glyph drawn near the top of a knob's rectangle (the icon shares it with the knob)."""
    svg = Svg(size[0], size[1], view=(size[0] / 2, size[1] / 2), comment=comment)
    pen = Pen(svg, size[0] / 4 - 9, 4, 18, WHITE, 1.5)
    draw(pen)
    return pen.done()


@picture("bpm_type")
def bpm_type(name, size):
    def draw(p):
        _note(p, 7.5, 17, dotted=True, scale=0.9)
        p.text("3", 19, 11, 7, weight=1.7)
    return _tall_icon(size, draw, "the note type, above its knob")


@picture("bpm_division")
def bpm_division(name, size):
    def draw(p):
        p.text("1/4", 12, 17, 10, weight=2.0)
    return _tall_icon(size, draw, "the note division, above its knob")


def _tall_glyph(size, draw, comment):
    """The random panel's glide switch is a tall narrow box: the glyph in its middle."""
    width, height = size[0] / 2, size[1] / 2
    svg = Svg(size[0], size[1], view=(width, height), comment=comment)
    side = width - 9
    pen = Pen(svg, (width - side) / 2, (height - side) / 2, side, WHITE, 1.75)
    draw(pen)
    return pen.done()


@picture("jump")
def jump(name, size):
    return _tall_glyph(size, lambda p: p.poly([(3, 17), (8, 17), (8, 6), (14, 6), (14, 13), (21, 13)]),
                       "random values jump")


@picture("smooth")
def smooth(name, size):
    return _tall_glyph(size, lambda p: p.stroke("M 3 17 C 6 17, 6 6, 11 6 S 15 13, 21 13"), "random values glide")


@glyph("stepmode_free", colour=INK, comment="free curves; neutral ink, the custom LFO panel shows it untinted")
def stepmode_free(p, name):
    p.stroke("M 3 15 C 6 4, 10 4, 12 12 S 18 20, 21 9")


@glyph("stepmode_grid", colour=INK, comment="stepped curves; neutral ink as stepmode_free")
def stepmode_grid(p, name):
    p.poly([(3, 19), (8, 19), (8, 13), (14, 13), (14, 7), (21, 7)])


@glyph("grid_lines")
def grid_lines(p, name):
    p.rrect(3.5, 3.5, 17, 17, 3)
    for v in (9.2, 14.8):
        p.line(v, 4, v, 20, weight=p.weight * 0.7)
        p.line(4, v, 20, v, weight=p.weight * 0.7)


@picture("follower_sources")
def follower_sources(name, size):
    """The four sources around the source knob: the knob fills the width of
    its 70-pixel square, so the names sit in the square's corners, at the
    knob's four positions (Input at the start, Output at the end)."""
    width, height = size[0] / 2, size[1] / 2
    svg = Svg(size[0], size[1], view=(width, height), comment=name)
    knob_top = (18 + (height - 18) - width) / 2   # the framework's knob square under the 18-pixel title row
    cy = knob_top + width / 2
    labels = (("I", 7, cy + width / 2 - 3.5), ("SCA", 9, knob_top + 8), ("SCB", width - 9, knob_top + 8),
              ("O", width - 7, cy + width / 2 - 3.5))
    for text, x, y in labels:
        font.text(svg, text, x, y, 5.6, INK, weight=1.15)
    return svg


@glyph("curve_presets", comment="the curve presets menu")
def curve_presets(p, name):
    p.stroke("M 3 15 C 6 6, 9 6, 12 11 S 17 16, 20 8")
    p.poly([(8, 19), (12, 22), (16, 19)], weight=p.weight * 0.9)


@glyph("curve_solo", comment="listen to this curve alone")
def curve_solo(p, name):
    p.arc(12, 13, 8, 0.75, 1.25)
    p.rrect(3, 13, 4.5, 7, 1.8, filled=True)
    p.rrect(16.5, 13, 4.5, 7, 1.8, filled=True)
