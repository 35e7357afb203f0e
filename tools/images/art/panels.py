"""Backgrounds of the MIDI product's channel controls: one block each, primary
(control mode) and secondary (edit mode), for the control sizes 1x1, 1x2,
2x1, 2x2 (the XY pads) and 4xH (the wide sliders)."""

import sizes
from registry import picture
from svg import Svg

# finish: (fill top, fill bottom, border, border opacity)
FINISHES = {
    "silver": ("#EEF2F3", "#E6ECED", "#B9C4C8", 1.0),
    "silver_light": ("#F8FAFA", "#F2F5F6", "#1AA2C0", 0.55),
    "silver_dark": ("#CCD4D7", "#C3CCCF", "#A9B4B8", 1.0),
    "grey": ("#3B3B3B", "#363636", "#4A4A4A", 1.0),
    "grey_dark": ("#272727", "#232323", "#5A5A5A", 0.8),
    "orange": ("#2C2C2C", "#272727", "#F3610F", 0.55),
    "orange_dark": ("#1F1F1F", "#1B1B1B", "#F3610F", 0.3),
    "black": ("#0E0E0E", "#0A0A0A", "#BF8109", 0.3),
    "performance": ("#0E0E0E", "#0A0A0A", "#BF8109", 0.35),
}


def panel(name, size):
    layout, finish = name[3:].split("_", 1)
    top, bottom, border, border_opacity = FINISHES[finish]
    width, height = size[0] / 2, size[1] / 2
    svg = Svg(size[0], size[1], view=(width, height), comment=f"channel control {layout}, {finish}")
    radius = 6
    svg.rect(1, 1, width - 2, height - 2, rx=radius, fill=svg.linear([(0, top), (1, bottom)]))
    svg.rect(1.5, 1.5, width - 3, height - 3, rx=radius - 0.5, fill="none", stroke=border, stroke_opacity=border_opacity,
             stroke_width=1)
    if finish == "performance":
        # The XY pad's block: a faint crosshair under the pad.
        for x in (width / 4, width / 2, width * 3 / 4):
            svg.line(x, 4, x, height - 4, stroke="#BF8109", stroke_opacity=0.1, stroke_width=1)
        for y in (height / 4, height / 2, height * 3 / 4):
            svg.line(4, y, width - 4, y, stroke="#BF8109", stroke_opacity=0.1, stroke_width=1)
    return svg


for layout, finishes in sizes.PANELS.items():
    for finish in finishes:
        picture(f"bg_{layout}_{finish}")(panel)
