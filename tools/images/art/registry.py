"""Which function draws which picture."""

ART = {}


def picture(*names):
    """Registers a drawing function for one or more pictures; it is called with
    the picture's name and its size (width, height[, frames])."""
    def register(function):
        for name in names:
            ART[name] = function
        return function
    return register
