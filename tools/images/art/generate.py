#!/usr/bin/env python3
"""Writes every picture source of the project as SVG.

    python3 tools/images/art/generate.py [--placeholders]

The common pictures go to resources/images, each product's own to
products/<product>/resources/images. The build renders them to PNG with
velqo_svg_render. Edit the drawing code here, not the SVG files.
"""

import pathlib
import sys

import sizes
from registry import ART
from svg import Svg, num

import art_modules  # noqa: F401  (registers the drawings)

ROOT = pathlib.Path(__file__).resolve().parents[3]


def placeholder(name, size):
    width, height = size[0], size[1]
    frames = size[2] if len(size) > 2 else 1
    svg = Svg(width, height, frames=frames, comment=f"placeholder for {name}")
    if name in ("empty", "transparent_square"):
        return svg
    if name.startswith("theme_bg_"):
        flat = {"bright": "#D5DDDF", "dark": "#313131", "default": "#202020", "performance": "#0C0C0C"}
        return svg.rect(0, 0, width, height, fill=flat[name[len("theme_bg_"):]])
    inset = min(width, height) * 0.08
    svg.rect(inset, inset, width - 2 * inset, height - 2 * inset, rx=inset, fill="#808080", fill_opacity=0.5,
             stroke="#FFFFFF", stroke_width=max(1.0, inset / 2))
    if frames > 1:
        svg.add(f'<g data-frame="rotate"><path d="M {num(width / 2)} {num(height / 2)} V {num(inset * 2)}" '
                f'stroke="#FFFFFF" stroke-width="{num(width / 16)}" stroke-linecap="round" fill="none"/></g>')
    return svg


def draw(name, size, placeholders, product=None):
    function = None if placeholders else ART.get(f"{product}/{name}", ART.get(name))
    svg = function(name, size) if function else placeholder(name, size)
    frames = size[2] if len(size) > 2 else 1
    assert (svg.width, svg.height, svg.frames) == (size[0], size[1], frames), name
    return svg


def write(folder, pictures, placeholders, product=None):
    folder.mkdir(parents=True, exist_ok=True)
    wanted = set()
    for name, size in pictures.items():
        path = folder / f"{name}.svg"
        wanted.add(path.name)
        text = draw(name, size, placeholders, product).text()
        if not path.exists() or path.read_text() != text:
            path.write_text(text)
    for stale in folder.glob("*.svg"):
        if stale.name not in wanted:
            stale.unlink()


def main():
    placeholders = "--placeholders" in sys.argv[1:]
    write(ROOT / "resources" / "images", sizes.COMMON, placeholders)
    for product, pictures in sizes.PRODUCTS.items():
        write(ROOT / "products" / product / "resources" / "images", pictures, placeholders, product)
    drawn = sum(1 for name in sizes.COMMON if name in ART)
    drawn += sum(1 for product, pictures in sizes.PRODUCTS.items() for name in pictures if f"{product}/{name}" in ART or name in ART)
    total = len(sizes.COMMON) + sum(len(pictures) for pictures in sizes.PRODUCTS.values())
    print(f"{drawn} of {total} pictures drawn" + (", the others placeholders" if drawn < total else "") if not placeholders
          else "placeholders only")


if __name__ == "__main__":
    main()
