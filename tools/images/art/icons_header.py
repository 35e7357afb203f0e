"""Header, preset bar, undo and redo, randomiser and dialogs: icons the skin tints."""

import math

from glyphs import glyph
from palette import INK, OUTLINE
from svg import arc


@glyph("burger_menu")
def burger(p, name):
    for y in (6, 12, 18):
        p.line(4, y, 20, y)


@glyph("burger_menu_update", comment="the settings button while an update is available: a badge on the menu")
def burger_update(p, name):
    p.line(4, 6, 13, 6)
    p.line(4, 12, 20, 12)
    p.line(4, 18, 20, 18)
    p.circle(19, 5, 3.4, filled=True)


@glyph("help", "information")
def help_icon(p, name):
    p.circle(12, 12, 9.5)
    if name == "help":
        p.stroke(arc(12, 9.6, 3.2, 0.78, 1.36) + " L 12 14.2")
        p.line(12, 17.4, 12, 17.45, weight=p.weight * 1.3)
    else:
        p.line(12, 11, 12, 17)
        p.line(12, 7, 12, 7.05, weight=p.weight * 1.3)


@glyph("no_information")
def no_information(p, name):
    p.circle(12, 12, 9.5)
    p.line(12, 11, 12, 17)
    p.line(12, 7, 12, 7.05, weight=p.weight * 1.3)
    p.line(5.3, 18.7, 18.7, 5.3)


def _undo(p, mirrored, faded):
    sx = (lambda x: 24 - x) if mirrored else (lambda x: x)
    opacity = 0.55 if faded else None
    p.poly([(sx(8.5), 4.5), (sx(4), 9), (sx(8.5), 13.5)], opacity=opacity)
    d = (f"M {sx(4)} 9 H {sx(14.5)} A 5 5 0 0 {0 if mirrored else 1} {sx(14.5)} 19 H {sx(9)}")
    p.stroke(d, opacity=opacity)


@glyph("undo_active", "undo_inactive")
def undo(p, name):
    _undo(p, False, name.endswith("inactive"))


@glyph("redo_active", "redo_inactive")
def redo(p, name):
    _undo(p, True, name.endswith("inactive"))


def _power(p):
    p.arc(12, 13, 8, 0.08 + 0.04, 0.92 - 0.04)
    p.line(12, 3, 12, 11)


@glyph("power_on", comment="on: the power sign")
def power_on(p, name):
    _power(p)


@glyph("power_off", comment="off: the power sign, dimmed")
def power_off(p, name):
    p.arc(12, 13, 8, 0.12, 0.88, opacity=0.6)
    p.line(12, 3, 12, 11, opacity=0.6)


@glyph("preset_list")
def preset_list(p, name):
    for y in (6, 12, 18):
        p.line(4.5, y, 4.55, y, weight=p.weight * 1.4)
        p.line(9, y, 20, y)


@glyph("preset_new")
def preset_new(p, name):
    p.poly([(14, 3), (6, 3), (5, 4), (5, 20), (6, 21), (18, 21), (19, 20), (19, 8), (14, 3)])
    p.poly([(14, 3), (14, 8), (19, 8)])
    p.line(12, 11, 12, 17)
    p.line(9, 14, 15, 14)


@glyph("preset_save")
def preset_save(p, name):
    p.line(12, 3, 12, 14)
    p.poly([(7.5, 9.5), (12, 14), (16.5, 9.5)])
    p.poly([(4, 14), (4, 20), (20, 20), (20, 14)])


@glyph("confirm", "acceptable")
def confirm(p, name):
    if name == "acceptable":
        p.circle(12, 12, 9.5)
        p.poly([(7.5, 12.3), (10.6, 15.4), (16.5, 9)])
    else:
        p.poly([(5, 12.5), (10, 17.5), (19, 7)])


@glyph("cancel", "unacceptable")
def cancel(p, name):
    if name == "unacceptable":
        p.circle(12, 12, 9.5)
        p.line(8.5, 8.5, 15.5, 15.5)
        p.line(15.5, 8.5, 8.5, 15.5)
    else:
        p.line(6, 6, 18, 18)
        p.line(18, 6, 6, 18)


def _sparkle(p, cx, cy, r):
    k = r * 0.28
    d = (f"M {cx} {cy - r} Q {cx + k} {cy - k} {cx + r} {cy} Q {cx + k} {cy + k} {cx} {cy + r} "
         f"Q {cx - k} {cy + k} {cx - r} {cy} Q {cx - k} {cy - k} {cx} {cy - r} Z")
    # A thin dark edge keeps the white sparkle readable on the follower
    # panel's accent-coloured learn switch, which shows it untinted.
    p.stroke(d, colour=OUTLINE, opacity=0.5, weight=p.weight * 0.7)
    p.fill(d)


@glyph("zorbin", comment="learn and random name: sparkles, white with a dark edge (the follower panel shows it untinted)")
def zorbin(p, name):
    _sparkle(p, 10, 13, 8)
    _sparkle(p, 18.5, 5.5, 3.6)
    _sparkle(p, 19, 18.5, 2.4)


@glyph("left_arrow", "right_arrow", "left_arrow_small", "right_arrow_small")
def chevron(p, name):
    if name.startswith("left"):
        p.poly([(15, 5), (8, 12), (15, 19)])
    else:
        p.poly([(9, 5), (16, 12), (9, 19)])


def die_pips(count):
    return {1: [(12, 12)], 2: [(8.5, 8.5), (15.5, 15.5)], 3: [(7.5, 7.5), (12, 12), (16.5, 16.5)]}[count]


@glyph("randomize_1", "randomize_2", "randomize_3")
def randomize(p, name):
    count = int(name[-1])
    p.rrect(3.5, 3.5, 17, 17, 4)
    for x, y in die_pips(count):
        p.circle(x, y, 1.55, filled=True)


@glyph("die_1", "die_2", "die_3", comment="a die; the pips are cut out")
def die(p, name):
    from svg import circle_path, rounded_rect
    d = rounded_rect(3, 3, 18, 18, 4.5) + " " + " ".join(circle_path(x, y, 1.8) for x, y in die_pips(int(name[-1])))
    p.fill(d, evenodd=True)


@glyph("mapping_randomizer", comment="choose what the randomiser may change: a pointer over a dashed selection")
def mapping_randomizer(p, name):
    p.rrect(3, 3, 14, 14, 2.5, dash="2.2 3", weight=p.weight * 0.9)
    p.fill("M 11 10 L 21 14 L 16.6 15.6 L 19.6 20 L 18 21.2 L 15 16.8 L 12.2 19.6 Z")


@glyph("patch_select_left_active", "patch_select_right_active", "patch_select_left_inactive", "patch_select_right_inactive",
       comment="patch A or B; the active patch is framed")
def patch(p, name):
    letter = "A" if "_left_" in name else "B"
    active = name.endswith("_active")
    if active:
        p.rrect(2, 2, 20, 20, 4.5)
        p.text(letter, 12.2 if letter == "B" else 12, 17, 10)
    else:
        p.text(letter, 12.2 if letter == "B" else 12, 17, 10, opacity=0.6)


@glyph("preset_a_to_b", "preset_b_to_a", comment="copy the active patch onto the other one")
def copy_patch(p, name):
    right = name == "preset_a_to_b"
    sx = (lambda x: x) if right else (lambda x: 24 - x)
    p.rrect(3, 7, 8, 10, 2, opacity=0.55) if right else p.rrect(13, 7, 8, 10, 2, opacity=0.55)
    p.line(sx(9), 12, sx(19.5), 12)
    p.poly([(sx(16), 8.5), (sx(19.5), 12), (sx(16), 15.5)])


@glyph("preset_a_to_b_animation", "preset_b_to_a_animation", colour=INK,
       comment="the copy that slides from the active patch to the other one (drawn untinted)")
def copy_animation(p, name):
    letter = "A" if name == "preset_a_to_b_animation" else "B"
    p.rrect(2, 2, 20, 20, 4.5)
    p.text(letter, 12, 17, 10)


@glyph("empty", "transparent_square", comment="intentionally transparent")
def transparent(p, name):
    pass
