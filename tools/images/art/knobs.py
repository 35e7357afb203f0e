"""Knob film strips and the modulation indicator.

A strip holds one full clockwise turn: frame i shows the knob turned i/N of a
turn from twelve o'clock. The skins read value 0 at five eighths of the turn
(half past seven) and value 1 three quarters of a turn later (half past four),
so the value arc starts at 0.625 and spans 0.75 of a turn. All knobs share
one geometry, so that the modulation indicator, drawn over any of them, sits
on their track ring.
"""

from palette import BLUE, GREEN, MODULATION, ORANGE, SEAFOAM, TEAL, UMBRAX_ORANGE, YELLOW
from registry import picture
from svg import Svg, arc

VIEW = 100
CENTRE = VIEW / 2
TRACK_RADIUS = 43
START, SPAN = 0.625, 0.75

# name: (accent, pointer, body top, body bottom, track colour, track opacity)
CLASSIC = {
    "orange_knob": (ORANGE, "#FFFFFF", "#3C3C3C", "#242424", "#8A8A8A", 0.35),
    "teal_knob": (TEAL, "#FFFFFF", "#3C3C3C", "#242424", "#8A8A8A", 0.35),
    "yellow_knob": (YELLOW, "#FFFFFF", "#3C3C3C", "#242424", "#8A8A8A", 0.35),
    "green_knob": (GREEN, "#FFFFFF", "#3C3C3C", "#242424", "#8A8A8A", 0.35),
    "blue_knob": (BLUE, "#FFFFFF", "#3C3C3C", "#242424", "#8A8A8A", 0.35),
    "grey_knob": ("#C4C4C4", "#FFFFFF", "#444444", "#2C2C2C", "#8A8A8A", 0.35),
    "slate_knob": ("#D5DEE2", "#FFFFFF", "#434B50", "#2D3337", "#8A969B", 0.35),
    "bright_knob": ("#1AA2C0", "#1AA2C0", "#FBFCFC", "#DDE4E6", "#708187", 0.28),
}

# name: (accent, pointer, disc)
NEO = {
    "Neoknob_orange": (UMBRAX_ORANGE, UMBRAX_ORANGE, "#262626"),
    "Neoknob_yellow": (YELLOW, YELLOW, "#262626"),
    "Neoknob_seafoam": (SEAFOAM, SEAFOAM, "#1E2424"),
    "Neoknob_performance": ("#DA2700", "#BF8109", "#0C0C0C"),
}


def _track(svg, colour, opacity, width):
    svg.path(arc(CENTRE, CENTRE, TRACK_RADIUS, START, START + SPAN), fill="none", stroke=colour, stroke_opacity=opacity,
             stroke_width=width, stroke_linecap="round")


def _value_arc(svg, colour, width):
    svg.add(f'<path data-frame="arc" data-r="{TRACK_RADIUS}" data-from="{START}" data-span="{SPAN}" fill="none" '
            f'stroke="{colour}" stroke-width="{width}" stroke-linecap="round"/>')


def classic(name, size):
    accent, pointer, top, bottom, track, track_opacity = CLASSIC[name]
    svg = Svg(size[0], size[1], view=(VIEW, VIEW), frames=size[2], comment=f"{name}: flat knob with its value arc")
    _track(svg, track, track_opacity, 6)
    _value_arc(svg, accent, 6)
    light = name == "bright_knob"
    svg.circle(CENTRE, CENTRE + 1.5, 34.5, fill="#000000", fill_opacity=0.12 if light else 0.3)
    svg.circle(CENTRE, CENTRE, 33, fill=svg.linear([(0, top), (1, bottom)]))
    svg.circle(CENTRE, CENTRE, 32.4, fill="none", stroke_width=1.2,
               stroke=svg.linear([(0, "#FFFFFF", 0.9 if light else 0.22), (0.6, "#FFFFFF", 0.0)]))
    svg.add('<g data-frame="rotate">')
    svg.line(CENTRE, CENTRE - 13, CENTRE, CENTRE - 27, stroke=pointer, stroke_width=5.5, stroke_linecap="round")
    svg.add("</g>")
    return svg


def neo(name, size):
    accent, pointer, disc = NEO[name]
    svg = Svg(size[0], size[1], view=(VIEW, VIEW), frames=size[2], comment=f"{name}: ring knob with its value arc")
    _track(svg, "#8A8A8A", 0.4, 8)
    _value_arc(svg, accent, 8)
    svg.circle(CENTRE, CENTRE, 31, fill=disc)
    svg.circle(CENTRE, CENTRE, 30.4, fill="none", stroke="#FFFFFF", stroke_opacity=0.1, stroke_width=1.2)
    svg.add('<g data-frame="rotate">')
    svg.circle(CENTRE, CENTRE - 21, 4.2, fill=pointer)
    svg.add("</g>")
    return svg


for knob in CLASSIC:
    picture(knob)(classic)
for knob in NEO:
    picture(knob)(neo)


@picture("modulation_indicator")
def modulation_indicator(name, size):
    """Drawn over a modulated knob: where the modulation takes its value, a dot on the track ring."""
    svg = Svg(size[0], size[1], view=(VIEW, VIEW), frames=size[2], comment="the modulated value, over the knob")
    svg.add('<g data-frame="rotate">')
    svg.circle(CENTRE, CENTRE - TRACK_RADIUS, 5.2, fill="#000000", fill_opacity=0.45)
    svg.circle(CENTRE, CENTRE - TRACK_RADIUS, 3.9, fill=MODULATION)
    svg.add("</g>")
    return svg
