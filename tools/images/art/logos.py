"""The maker's and the products' wordmarks: a round mark with the product's
sign, then its name in the house lettering. White logos go on the dark
themes and as the faint logo in the editor's corner; black ones on light."""

from pen import Pen
from registry import picture
from svg import Svg, arc
import font

WHITE = "#FFFFFF"
BLACK = "#1E2224"


def _sign(p, product):
    """The product's sign inside its mark, on the 24-unit grid."""
    if product == "velqo":
        p.poly([(6.5, 7), (12, 18), (17.5, 7)])
    elif product == "tarnelo":      # pitch and frequency shift: a tone lifted
        p.stroke("M 4 15 C 6 10, 8 10, 10 15 S 14 20, 16 15", opacity=0.45)
        p.stroke("M 8 10 C 10 5, 12 5, 14 10 S 18 15, 20 10")
    elif product == "vismeran":     # blur: a smear of lines
        for i, opacity in enumerate((0.3, 0.55, 0.8, 1.0)):
            p.line(6 + i * 4, 6 + i * 0.8, 6 + i * 4, 18 - i * 0.8, opacity=opacity)
    elif product == "quillot":      # delay: echoes fading
        for i, (r, opacity) in enumerate(((2.6, 1.0), (2.0, 0.65), (1.5, 0.4))):
            p.circle(7.5 + i * 4.8, 12, r, filled=True, opacity=opacity)
    elif product == "ferrusk":      # fusion: two signals joined
        p.circle(9.5, 12, 5)
        p.circle(14.5, 12, 5)
    elif product == "umbrax":       # MIDI control: a bank of faders
        for x, cap in ((7, 14), (12, 8.5), (17, 11.5)):
            p.line(x, 5.5, x, 18.5, opacity=0.45)
            p.line(x - 2.4, cap, x + 2.4, cap, weight=p.weight * 1.25)


def _mark(svg, product, x, y, size, colour):
    svg.circle(x + size / 2, y + size / 2, size / 2 - size * 0.05, fill="none", stroke=colour, stroke_width=size * 0.07)
    pen = Pen(svg, x + size * 0.15, y + size * 0.15, size * 0.7, colour, size * 0.075)
    _sign(pen, product)
    pen.done()


def wordmark(product, size, colour, stacked=False):
    width, height = size[0] / 2, size[1] / 2
    name = product.upper()
    svg = Svg(size[0], size[1], view=(width, height), comment=f"{name} logo")
    if stacked:
        mark = height * 0.46
        _mark(svg, product, (width - mark) / 2, height * 0.06, mark, colour)
        cap = height * 0.2
        font.text(svg, name, width / 2, height * 0.9, cap, colour, weight=cap * 0.15, tracking=3.5)
        return svg
    tracking = 3.0
    # The name takes the height it can: at most 0.3 of the picture's, less when a long name must fit.
    scale = min(height * 0.3, (width * 0.9 - height * 0.84) / (font.measure(name, tracking) / 10))
    mark = scale * 2.07
    cap = scale
    text_width = font.measure(name, tracking) * cap / 10
    gap = cap * 0.73
    left = (width - (mark + gap + text_width)) / 2
    _mark(svg, product, left, (height - mark) / 2, mark, colour)
    font.text(svg, name, left + mark + gap, height / 2 + cap / 2, cap, colour, weight=cap * 0.15, anchor="start",
              tracking=tracking)
    return svg


@picture("velqo_logo")
def velqo_logo(name, size):
    return wordmark("velqo", size, WHITE)


for product in ("tarnelo", "vismeran", "quillot", "ferrusk"):
    for suffix, colour in (("white", WHITE), ("white_sm", WHITE), ("black", BLACK)):
        picture(f"v_{product}_{suffix}")(lambda name, size, product=product, colour=colour: wordmark(product, size, colour))

picture("v_umbrax")(lambda name, size: wordmark("umbrax", size, WHITE, stacked=True))
