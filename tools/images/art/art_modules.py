"""Imports every module that registers drawings."""

import icons_header  # noqa: F401
import icons_modulation  # noqa: F401
import icons_product  # noqa: F401
import knobs  # noqa: F401
import widgets  # noqa: F401
import icons_misc  # noqa: F401
import panels  # noqa: F401
import logos  # noqa: F401
import backgrounds  # noqa: F401
