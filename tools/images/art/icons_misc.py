"""Pictures of the common set that no layout of the five products shows yet:
drawn in the same language, at the size of a panel icon."""

from glyphs import glyph
from palette import INK, YELLOW
from registry import picture
from svg import Svg
import font


@glyph("bell")
def bell(p, name):
    p.stroke("M 6 17 V 11 A 6 6 0 0 1 18 11 V 17 L 19.5 18.5 H 4.5 Z")
    p.stroke("M 10 20.5 A 2.2 2.2 0 0 0 14 20.5")


@glyph("bin")
def bin_icon(p, name):
    p.line(4, 6.5, 20, 6.5)
    p.stroke("M 9 6.5 V 4 H 15 V 6.5")
    p.stroke("M 6 6.5 L 7 20 H 17 L 18 6.5")
    p.line(10.5, 10, 10.5, 16.5)
    p.line(13.5, 10, 13.5, 16.5)


@glyph("exp_attack", comment="an exponential rise")
def exp_attack(p, name):
    p.stroke("M 3 20 C 13 20, 18 14, 21 4")
    p.line(3, 20.5, 21, 20.5, opacity=0.45)


@glyph("exp_decay", comment="an exponential fall")
def exp_decay(p, name):
    p.stroke("M 3 4 C 6 14, 11 20, 21 20")
    p.line(3, 20.5, 21, 20.5, opacity=0.45)


@glyph("flat", comment="a flat curve")
def flat(p, name):
    p.line(3, 12, 21, 12)
    p.line(3, 20.5, 21, 20.5, opacity=0.45)


@glyph("host_on", "host_off", comment="the host: a screen")
def host(p, name):
    p.rrect(3, 4, 18, 12.5, 2)
    p.line(12, 16.5, 12, 20)
    p.line(8, 20, 16, 20)
    if name == "host_on":
        p.rrect(6, 7, 12, 6.5, 1, filled=True, opacity=0.8)
    else:
        p.line(4, 21.5, 20, 3, opacity=0.9)


@glyph("randomize_curve_1", "randomize_curve_2", "randomize_curve_3", comment="randomise a curve, gently to strongly")
def randomize_curve(p, name):
    amount = int(name[-1])
    swing = 2 + amount * 2.2
    p.stroke(f"M 3 12 C 6 {12 - swing}, 9 {12 - swing}, 12 12 S 18 {12 + swing}, 21 12")
    for i in range(amount):
        p.circle(5 + i * 4, 21, 1.3, filled=True)


@picture("yellow_cart")
def yellow_cart(name, size):
    svg = Svg(size[0], size[1], view=(24, 24), comment="shop: a yellow cart (drawn in its own colour)")
    style = dict(fill="none", stroke=YELLOW, stroke_width=1.9, stroke_linecap="round", stroke_linejoin="round")
    svg.path("M 2.5 4 H 5 L 7.5 15.5 H 18 L 20.5 7.5 H 6", **style)
    svg.circle(9, 19.5, 1.6, fill=YELLOW)
    svg.circle(16.5, 19.5, 1.6, fill=YELLOW)
    return svg


@picture("beta_logo")
def beta(name, size):
    svg = Svg(size[0], size[1], view=(size[0] / 2, size[1] / 2), comment="beta badge")
    w, h = size[0] / 2, size[1] / 2
    svg.rect(1, 4, w - 2, h - 8, rx=(h - 8) / 2, fill="none", stroke=INK, stroke_width=1.5)
    font.text(svg, "BETA", w / 2 + 0.5, h / 2 + 3.5, 7, INK, weight=1.4, tracking=1.2)
    return svg
