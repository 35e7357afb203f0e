"""The colours of the pictures.

Icons that the skin tints are drawn in white: the skin replaces every pixel's
colour and keeps its alpha, so only their shape and opacity count. Pictures
that some widget shows untinted on any theme's background use the neutral ink,
which reads on the light Bright theme and on the dark ones alike.
"""

WHITE = "#FFFFFF"
INK = "#6E7B81"          # neutral ink for untinted icons: about 3:1 on the light and the dark grounds
OUTLINE = "#1E2224"      # dark edge of white glyphs shown untinted on accent colours
PILL_TEXT = "#FFFFFF"    # text on a pill of neutral ink

# Theme backgrounds and accents (the common document's telling values).
DEFAULT_BG = "#202020"
DEFAULT_ACCENT = "#F3610F"
BRIGHT_BG = "#D5DDDF"
BRIGHT_TEXT = "#708187"
BRIGHT_ACCENT = "#1AA2C0"
DARK_BG = "#313131"
DARK_ACCENT = "#FCBA03"
PERFORMANCE_BG = "#000000"
PERFORMANCE_TEXT = "#BF8109"
PERFORMANCE_ICON = "#DA2700"

MODULATION = "#FFF633"   # the skins' slider_modulation hue

# Accent hues of the knobs.
ORANGE = "#F3610F"
TEAL = "#1FB8AA"
YELLOW = "#F4C20E"
GREEN = "#55C26A"
BLUE = "#3D8EF0"
SEAFOAM = "#6EF0DE"
UMBRAX_ORANGE = "#F98614"
