"""Registration of single-glyph icons."""

from registry import picture
from pen import icon
from palette import WHITE


def glyph(*names, colour=WHITE, comment=None, box=None, weight_px=None):
    """Registers a glyph drawing (a function of a Pen and the picture name) as the picture(s)."""
    def register(draw):
        def make(name, size):
            return icon(size, lambda pen: draw(pen, name), colour=colour, comment=comment, glyph=box, weight_px=weight_px)
        picture(*names)(make)
        return draw
    return register
