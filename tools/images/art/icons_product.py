"""Icons of the products' own controls."""

from glyphs import glyph
from palette import INK, PILL_TEXT, WHITE
from pen import Pen
from registry import picture
from svg import Svg, num
import font


# Algorithm choice (24 x 24) -----------------------------------------------------

@glyph("algorithm_percussive", comment="percussive input: sharp transients")
def percussive(p, name):
    for x, h in ((5, 15), (11, 10), (17, 6)):
        p.line(x, 19, x, 19 - h)
    p.line(3, 19.5, 21, 19.5, weight=p.weight * 0.7, opacity=0.6)


@glyph("algorithm_tonal", comment="tonal input: a steady tone")
def tonal(p, name):
    p.stroke("M 2.5 12 C 5.5 2, 8.5 2, 12 12 S 18.5 22, 21.5 12")


@glyph("algorithm_mixed", comment="mixed input: a transient into a tone")
def mixed(p, name):
    p.line(5, 19, 5, 4)
    p.stroke("M 9 12 C 11 5, 13 5, 15 12 S 19 19, 21.5 12")


# Curve modifiers (66 x 30 boxes: wide glyphs) -----------------------------------

def _wide(size, draw, comment):
    width, height = size[0] / 2, size[1] / 2
    svg = Svg(size[0], size[1], view=(width, height), comment=comment)
    pen = Pen(svg, width / 2 - 24, height / 2 - 12, 24, WHITE, 1.75)   # a 48 x 24 field on the 24 grid (doubled width)
    draw(pen)
    return pen.done()


@picture("curve_invert")
def curve_invert(name, size):
    def draw(p):
        p.stroke("M 8 17 C 14 17, 18 6, 28 6")
        p.stroke("M 8 6 C 14 6, 18 17, 28 17", opacity=0.45, dash="2 3")
        p.line(36, 4.5, 36, 19.5)
        p.poly([(33, 7.5), (36, 4.5), (39, 7.5)])
        p.poly([(33, 16.5), (36, 19.5), (39, 16.5)])
    return _wide(size, draw, "invert the curve: flipped upside down")


@picture("curve_shift")
def curve_shift(name, size):
    def draw(p):
        p.stroke("M 8 14 C 14 14, 18 8, 28 8")
        p.stroke("M 8 19 C 14 19, 18 13, 28 13", opacity=0.45, dash="2 3")
        p.line(36, 4.5, 36, 19.5)
        p.poly([(33, 7.5), (36, 4.5), (39, 7.5)])
        p.poly([(33, 16.5), (36, 19.5), (39, 16.5)])
    return _wide(size, draw, "shift the curve up or down")


@picture("curve_skew")
def curve_skew(name, size):
    def draw(p):
        p.stroke("M 8 18 C 11 18, 13 6, 28 6")
        p.stroke("M 8 18 C 22 18, 25 6, 28 6", opacity=0.45, dash="2 3")
        p.stroke("M 34 17 A 6 6 0 0 1 40 9")
        p.poly([(37, 8), (40, 9), (39.5, 12)])
    return _wide(size, draw, "skew the curve towards one side")


@glyph("spread", comment="stereo spread: the right channel's offset")
def spread(p, name):
    p.line(12, 5, 12, 19, opacity=0.55)
    p.line(3, 12, 21, 12)
    p.poly([(6.5, 8.5), (3, 12), (6.5, 15.5)])
    p.poly([(17.5, 8.5), (21, 12), (17.5, 15.5)])


# Grids and steps ----------------------------------------------------------------

@glyph("grid_lines_4", "grid_lines_8", "grid_lines_12", comment="a grid of +-4, +-8 or +-12 semitones")
def semitone_grid(p, name):
    steps = name.rsplit("_", 1)[1]
    p.text(steps, 12.2, 16.5, 9, weight=2.0)
    p.line(3, 20.5, 21, 20.5, weight=1.3, dash="0.1 3.5", opacity=0.8)
    p.line(3, 2.5, 21, 2.5, weight=1.3, dash="0.1 3.5", opacity=0.8)


@glyph("time_regular", "time_triplet", "time_dotted", comment="note types of the tempo grid")
def note_type(p, name):
    from icons_modulation import _note
    if name == "time_regular":
        _note(p, 11, 17.5)
    elif name == "time_dotted":
        _note(p, 9.5, 17.5, dotted=True)
    else:
        _note(p, 9, 17.5)
        p.text("3", 18.5, 10, 7, weight=1.8)


@glyph("stepping", comment="lock to whole semitones")
def stepping(p, name):
    p.poly([(5, 18), (10, 18), (10, 12), (14, 12), (14, 6), (19, 6)])


@glyph("pitch_0", "pitch_2_semi", "pitch_1", "pitch_2", "freq_0", "freq_1", "freq_2", "freq_3",
       comment="shift ranges: off, 2 semitones, 1 and 2 octaves; off, 100, 1000 and 5000 Hz")
def ranges(p, name):
    label = {"pitch_0": "0", "pitch_2_semi": "2", "pitch_1": "12", "pitch_2": "24",
             "freq_0": "0", "freq_1": "100", "freq_2": "1k", "freq_3": "5k"}[name]
    size = 9 if len(label) < 3 else 7
    p.text(label, 12.2, 12 + size / 2, size, weight=2.0 if len(label) < 3 else 1.7)


@glyph("balance_key", comment="pitch shifting: keys")
def balance_key(p, name):
    p.rrect(3, 4, 18, 16, 2.5)
    p.line(9, 4.5, 9, 19.5)
    p.line(15, 4.5, 15, 19.5)
    p.rrect(7.5, 4, 3, 8, 0.8, filled=True)
    p.rrect(13.5, 4, 3, 8, 0.8, filled=True)


@glyph("balance_hz", comment="frequency shifting: Hz")
def balance_hz(p, name):
    p.text("Hz", 12.3, 16.5, 9, weight=2.2)


# Filters and shelves (16 x 16) --------------------------------------------------

@glyph("hi", comment="high-pass filter")
def high_pass(p, name):
    p.stroke("M 3 19 C 6 19, 7 8, 11 8 H 21")


@glyph("lo", comment="low-pass filter")
def low_pass(p, name):
    p.stroke("M 3 8 H 13 C 17 8, 18 19, 21 19")


# The skin key "low_shelf" shows high_shelf.png and "high_shelf" shows
# low_shelf.png; the files are drawn so that each key shows its own shelf.
@glyph("high_shelf", comment="shown by the key low_shelf: a low shelf (bass raised)")
def shown_as_low_shelf(p, name):
    p.stroke("M 3 7 H 8 C 12 7, 12 16, 16 16 H 21")


@glyph("low_shelf", comment="shown by the key high_shelf: a high shelf (treble raised)")
def shown_as_high_shelf(p, name):
    p.stroke("M 3 16 H 8 C 12 16, 12 7, 16 7 H 21")


@glyph("gain", comment="wet gain")
def gain(p, name):
    p.poly([(3, 19), (21, 19), (21, 5)], closed=True)


@glyph("eq", comment="equal loudness: a loudness contour")
def equal_loudness(p, name):
    p.stroke("M 3 5 C 6 15, 9 17, 12 16 S 17 12, 19 13 S 20.5 10, 21 8")
    p.line(3, 20, 21, 20, opacity=0.5)


# Product switches -----------------------------------------------------------------

@glyph("arrow_left", "arrow_right", "backward", "forward")
def arrow(p, name):
    left = name in ("arrow_left", "backward")
    sx = (lambda x: 24 - x) if left else (lambda x: x)
    if name in ("backward", "forward"):
        p.fill(f"M {sx(4)} 6 L {sx(12)} 12 L {sx(4)} 18 Z M {sx(12)} 6 L {sx(20)} 12 L {sx(12)} 18 Z")
        return
    p.line(sx(4), 12, sx(19.5), 12)
    p.poly([(sx(14), 6.5), (sx(19.5), 12), (sx(14), 17.5)])


@glyph("freeze", comment="freeze the spectrum")
def freeze(p, name):
    for turn in (0, 1 / 6, 2 / 6):
        from svg import polar
        x0, y0 = polar(12, 12, 9, turn)
        x1, y1 = polar(12, 12, 9, turn + 0.5)
        p.line(x0, y0, x1, y1)
    for turn in (0, 1 / 6, 2 / 6, 3 / 6, 4 / 6, 5 / 6):
        from svg import polar
        bx, by = polar(12, 12, 6, turn)
        for side in (-1, 1):
            tx, ty = polar(12, 12, 8.6, turn + side * 0.045)
            ax, ay = polar(bx, by, 2.9, turn + side * 0.13)
            p.line(bx, by, ax, ay, weight=p.weight * 0.8)


@picture("lock", "padlock")
def lock(name, size):
    """The mix lock sits in a 44 x 22 switch; the padlock in a square."""
    width, height = size[0] / 2, size[1] / 2
    svg = Svg(size[0], size[1], view=(width, height), comment="keep the mix when a preset loads")
    side = min(width, height) - (4 if height < 30 else 8)
    pen = Pen(svg, (width - side) / 2, (height - side) / 2, side, WHITE, 1.5)
    pen.rrect(5, 10.5, 14, 10.5, 2.2, filled=True)
    pen.stroke("M 8.3 10.5 V 7.5 A 3.7 3.7 0 0 1 15.7 7.5 V 10.5", weight=2.3)
    return pen.done()


@picture("lush_mode")
def lush_mode(name, size):
    svg = Svg(size[0], size[1], view=(size[0] / 2, size[1] / 2), comment="the Lush Mode switch")
    font.text(svg, "LUSH", size[0] / 4, 9.5, 7, WHITE, weight=1.35, tracking=1.6)
    return svg


@glyph("zero_latency", comment="zero latency: live")
def zero_latency(p, name):
    p.fill("M 13.5 2 L 5 13.5 H 11 L 9.5 22 L 19 10 H 12.8 Z")


@glyph("over_feedback", "feedback_over", comment="allow feedback above 100 %")
def over_feedback(p, name):
    p.arc(12, 12, 8.5, 0.08, 0.92)
    p.poly([(8.6, 1.4), (11.2, 3.6), (8.8, 6.3)])
    p.line(12, 8.5, 12, 15.5)
    p.line(8.5, 12, 15.5, 12)


@glyph("cross", comment="cross-feed and swap: the channels change sides")
def cross(p, name):
    p.stroke("M 3 6 H 6 C 12 6, 12 18, 18 18 H 21")
    p.stroke("M 3 18 H 6 C 12 18, 12 6, 18 6 H 21")
    p.poly([(17.5, 2.5), (21, 6), (17.5, 9.5)])
    p.poly([(17.5, 14.5), (21, 18), (17.5, 21.5)])


@glyph("cross_inverted")
def cross_inverted(p, name):
    p.stroke("M 3 6 H 6 C 12 6, 12 18, 18 18 H 21")
    p.stroke("M 3 18 H 6 C 12 18, 12 6, 18 6 H 21")
    p.poly([(6.5, 2.5), (3, 6), (6.5, 9.5)])
    p.poly([(6.5, 14.5), (3, 18), (6.5, 21.5)])


@glyph("straight", comment="no swap: the channels keep their sides")
def straight(p, name):
    p.line(3, 7, 21, 7)
    p.line(3, 17, 21, 17)
    p.poly([(17.5, 3.5), (21, 7), (17.5, 10.5)])
    p.poly([(17.5, 13.5), (21, 17), (17.5, 20.5)])


@glyph("kill", comment="cut the feedback for now")
def kill(p, name):
    p.circle(12, 12, 8.5)
    p.line(6, 18, 18, 6)


@glyph("speaker", comment="listen to this signal")
def speaker(p, name):
    p.poly([(3, 9.5), (7, 9.5), (12, 5), (12, 19), (7, 14.5), (3, 14.5)], closed=True)
    p.arc(13, 12, 4, 0.12, 0.38)
    p.arc(13, 12, 7.5, 0.12, 0.38)


@glyph("blurred_lines", "blurred_lines_reverse", comment="detail: from smeared to sharp")
def blurred(p, name):
    order = [0.25, 0.5, 0.75, 1.0]
    if name == "blurred_lines":
        order.reverse()
    for i, opacity in enumerate(order):
        x = 4.5 + i * 5
        p.line(x, 5, x, 19, opacity=opacity, weight=p.weight * (1.9 - opacity * 0.9))


@glyph("formant_shift", comment="shift the formants")
def formant(p, name):
    p.stroke("M 2.5 17 C 5 17, 5 7, 8 7 S 10.5 15, 12.5 15 S 14.5 10, 16.5 10 S 19 17, 21.5 17")
    p.line(6, 21, 18, 21, weight=p.weight * 0.8)
    p.poly([(15.5, 19), (18, 21), (15.5, 23)], weight=p.weight * 0.8)


# Quillot's feedback type: a two-position switch drawn untinted -------------------

@picture("absolute_feedback", "relative_feedback", "feedback_absolute", "feedback_relative")
def feedback_type(name, size):
    """Percent (relative) or RT24 (absolute) feedback: the chosen half is filled."""
    width, height = size[0] / 2, size[1] / 2
    svg = Svg(size[0], size[1], view=(width, height), comment="feedback type: RT24 on top, percent below")
    absolute = "absolute" in name
    svg.rect(1.5, 1.5, width - 3, height - 3, rx=6, fill="none", stroke=INK, stroke_width=1.5)
    half = (height - 6) / 2
    y = 3 if absolute else 3 + half
    svg.rect(3, y, width - 6, half, rx=4.5, fill=INK)
    top_colour, bottom_colour = (PILL_TEXT, INK) if absolute else (INK, PILL_TEXT)
    font.text(svg, "RT", width / 2 + 0.3, 3 + half / 2 + 3.5, 7, top_colour, weight=1.5)
    font.text(svg, "%", width / 2, 3 + half * 1.5 + 3.5, 7, bottom_colour, weight=1.5)
    return svg


# Quillot's maximum delay choices (56 x 60 buttons, drawn untinted) --------------

@picture("seconds_half_active", "seconds_one_active", "seconds_one_and_half_active", "seconds_two_active")
def seconds(name, size):
    label = {"seconds_half_active": "0.5", "seconds_one_active": "1", "seconds_one_and_half_active": "1.5",
             "seconds_two_active": "2"}[name]
    fraction = {"0.5": 0.25, "1": 0.5, "1.5": 0.75, "2": 1.0}[label]
    width, height = size[0] / 2, size[1] / 2
    svg = Svg(size[0], size[1], view=(width, height), comment=f"maximum delay {label} s")
    svg.rect(1, 1, width - 2, height - 2, rx=7, fill=INK, fill_opacity=0.14, stroke=INK, stroke_width=1.2)
    cx, cy, r = width / 2, 21, 11
    svg.circle(cx, cy, r, fill="none", stroke=INK, stroke_width=1.8, opacity=0.5)
    from svg import arc as arc_path
    svg.path(arc_path(cx, cy, r, 0, fraction - 0.0001), fill="none", stroke=INK, stroke_width=2.6, stroke_linecap="round")
    font.text(svg, label + "s", cx, 50, 9, INK, weight=1.8)
    return svg


# The MIDI product's channel buttons (24 x 20) -----------------------------------

def _midi(size, draw, comment):
    width, height = size[0] / 2, size[1] / 2
    svg = Svg(size[0], size[1], view=(width, height), comment=comment)
    side = 15
    pen = Pen(svg, (width - side) / 2, (height - side) / 2, side, WHITE, 1.5)
    draw(pen)
    return pen.done()


@picture("midi_block_edit")
def midi_edit(name, size):
    def draw(p):
        p.stroke("M 4 20 L 5 15.5 L 15.5 5 A 2.1 2.1 0 0 1 19 8.5 L 8.5 19 Z")
        p.line(13.5, 7, 17, 10.5)
    return _midi(size, draw, "edit the channel's routing")


@picture("midi_block_mute", "midi_block_solo", "midi_block_all")
def midi_letters(name, size):
    text = {"midi_block_mute": "M", "midi_block_solo": "S", "midi_block_all": "ALL"}[name]
    width, height = size[0] / 2, size[1] / 2
    svg = Svg(size[0], size[1], view=(width, height), comment={"M": "mute", "S": "solo", "ALL": "all channels"}[text])
    font.text(svg, text, width / 2, height / 2 + (5 if len(text) == 1 else 3.5), 10 if len(text) == 1 else 7, WHITE,
              weight=2.0 if len(text) == 1 else 1.5)
    return svg


@picture("midi_block_teach")
def midi_teach(name, size):
    def draw(p):
        p.circle(12, 12, 2.2, filled=True)
        p.arc(12, 12, 6, 0.62, 0.88)
        p.arc(12, 12, 6, 0.12, 0.38)
        p.arc(12, 12, 10, 0.64, 0.86)
        p.arc(12, 12, 10, 0.14, 0.36)
    return _midi(size, draw, "teach: keep sending so a receiver can learn the controller")


@picture("midi_block_global")
def midi_global(name, size):
    def draw(p):
        p.circle(12, 12, 9)
        p.stroke("M 12 3 C 7 7, 7 17, 12 21 C 17 17, 17 7, 12 3")
        p.line(3.5, 12, 20.5, 12)
    return _midi(size, draw, "apply to all channels")
