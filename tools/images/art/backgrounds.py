"""The products' theme backgrounds. The header shows the strip (0, 0, 1600,
64) and the content the part below it, so the picture is drawn in 1x units
with the header band on top and, under the curve board, a faint deck behind
each group of controls (its positions follow the product's layout)."""

import sizes
from registry import picture
from svg import Svg

# theme: (base, header, header rule, rule opacity, deck fill, deck opacity, deck edge, edge opacity)
THEMES = {
    "default": ("#202020", "#171717", "#FFFFFF", 0.06, "#FFFFFF", 0.025, "#FFFFFF", 0.05),
    "bright": ("#D5DDDF", "#C9D2D5", "#708187", 0.22, "#FFFFFF", 0.3, "#708187", 0.14),
    "dark": ("#313131", "#282828", "#FFFFFF", 0.06, "#FFFFFF", 0.03, "#FFFFFF", 0.05),
}

# The product's accent, a thin line along the top of the header (Bright uses its own blue).
ACCENTS = {"tarnelo": "#F3610F", "vismeran": "#55C26A", "quillot": "#2EC4B6", "ferrusk": "#6EF0DE"}

# Group boundaries along x of each product's control row (content pixels at scale 1).
DECKS = {
    "tarnelo": (4, 101, 388, 586, 705, 796),
    "vismeran": (4, 100, 390, 588, 718, 796),
    "quillot": (4, 110, 372, 612, 705, 796),
    "ferrusk": (4, 122, 364, 442, 640, 718, 796),
}
HEADER = 32
DECK_TOP, DECK_BOTTOM = 152, 252


def background(product, theme, size):
    base, header, rule, rule_opacity, deck, deck_opacity, edge, edge_opacity = THEMES[theme]
    width, height = size[0] / 2, size[1] / 2
    svg = Svg(size[0], size[1], view=(width, height), comment=f"{product} {theme} background: header strip, then the content")
    svg.rect(0, 0, width, height, fill=base)
    svg.rect(0, 0, width, HEADER, fill=header)
    svg.rect(0, HEADER - 0.5, width, 0.5, fill=rule, fill_opacity=rule_opacity)
    svg.rect(0, 0, width, 1, fill="#1AA2C0" if theme == "bright" else ACCENTS[product], fill_opacity=0.8)
    bounds = DECKS[product]
    for left, right in zip(bounds, bounds[1:]):
        svg.rect(left + 2, HEADER + DECK_TOP, right - left - 4, DECK_BOTTOM - DECK_TOP, rx=6, fill=deck,
                 fill_opacity=deck_opacity, stroke=edge, stroke_opacity=edge_opacity, stroke_width=0.5)
    return svg


def flat(colour, size):
    svg = Svg(size[0], size[1], view=(size[0] / 2, size[1] / 2), comment="a plain ground: the channel controls bring their own panels")
    svg.rect(0, 0, size[0] / 2, size[1] / 2, fill=colour)
    return svg


UMBRAX = {"theme_bg_bright": "#D5DDDF", "theme_bg_dark": "#313131", "theme_bg_default": "#313131",
          "theme_bg_performance": "#0C0C0C"}

for product in DECKS:
    for theme in THEMES:
        picture(f"{product}/theme_bg_{theme}")(
            lambda name, size, product=product, theme=theme: background(product, theme, size))
for name, colour in UMBRAX.items():
    picture(f"umbrax/{name}")(lambda name, size, colour=colour: flat(colour, size))
