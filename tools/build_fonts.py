#!/usr/bin/python3
"""Builds the launcher's own fonts into assets/fonts/.

- The three one-glyph icon fonts from the drawings in tools/fonts/glyphs/
  ("MyZelvoryApp" U+E800, "Upload" U+E802, "VodovivuZov" U+E803).
- "DezevoDora": the OFL display face Exo 2 (npm @expo-google-fonts/exo-2),
  which draws Latin and Cyrillic, renamed. The OFL asks modified versions to
  drop the original name, which the rename does.

Needs python3-fonttools (Debian). The generated files are committed, so a
normal build never runs this.

    tools/build_fonts.py [--exo2 DIR]   DIR: the unpacked npm package
"""
import argparse
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.svgLib.path import SVGPath
from fontTools.ttLib import TTFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GLYPHS = os.path.join(ROOT, "tools", "fonts", "glyphs")
OUT = os.path.join(ROOT, "assets", "fonts")

UPM = 1000
ASCENT = 850
DESCENT = 150

ICON_FONTS = [
    ("MyZelvoryApp", 0xE800, "myzelvoryapp-e800.svg"),
    ("Upload", 0xE802, "upload-e802.svg"),
    ("VodovivuZov", 0xE803, "vodovivuzov-e803.svg"),
]


def glyph_from_svg(path):
    pen = TTGlyphPen(None)
    # SVG is y-down on a 1000 box; fonts are y-up from the baseline.
    svg = SVGPath(path, transform=(1, 0, 0, -1, 0, ASCENT))
    svg.draw(Cu2QuPen(pen, max_err=1.0, reverse_direction=False))
    return pen.glyph()


def empty_glyph():
    return TTGlyphPen(None).glyph()


def build_icon_font(family, codepoint, svg_name):
    glyph_name = "icon"
    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder([".notdef", "space", glyph_name])
    fb.setupCharacterMap({0x20: "space", codepoint: glyph_name})
    fb.setupGlyf({".notdef": empty_glyph(), "space": empty_glyph(),
                  glyph_name: glyph_from_svg(os.path.join(GLYPHS, svg_name))})
    metrics = {".notdef": (UPM, 0), "space": (UPM // 3, 0), glyph_name: (UPM, 0)}
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    fb.setupNameTable({
        "familyName": family,
        "styleName": "Regular",
        "uniqueFontIdentifier": f"{family}-Regular-1.0",
        "fullName": family,
        "psName": f"{family}-Regular",
        "version": "Version 1.0",
        "copyright": "Drawn for this launcher; free to use with it (SIL OFL 1.1).",
    })
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, usWinAscent=ASCENT,
                usWinDescent=DESCENT, usWeightClass=400)
    fb.setupPost()
    out = os.path.join(OUT, f"{family}.ttf")
    fb.save(out)
    print("wrote", out)


def rename_family(src, dst, family, style, weight, original):
    font = TTFont(src)
    name = font["name"]
    ps = f"{family}-{style.replace(' ', '')}"
    values = {
        # One family name for every weight: Qt picks the file by its weight class.
        1: family,
        2: style,
        3: f"{ps}-1.0",
        4: f"{family} {style}" if style != "Regular" else family,
        6: ps,
        16: family,
        17: style,
    }
    # Drop every record that still carries the original name.
    name.names = [r for r in name.names if r.nameID not in values and r.nameID not in (21, 22, 25)]
    for name_id, text in values.items():
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)
    # Style names of the STAT table still carry the old name.
    for record in name.names:
        text = record.toUnicode()
        if original in text and record.nameID >= 256:
            record.string = text.replace(original, family)
    font["OS/2"].usWeightClass = weight
    font.save(dst)
    print("wrote", dst)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exo2", help="unpacked @expo-google-fonts/exo-2 package folder")
    args = parser.parse_args()
    os.makedirs(OUT, exist_ok=True)
    for family, codepoint, svg_name in ICON_FONTS:
        build_icon_font(family, codepoint, svg_name)
    if args.exo2:
        for folder, style, weight in (("400Regular", "Regular", 400), ("500Medium", "Medium", 500),
                                      ("600SemiBold", "SemiBold", 600), ("700Bold", "Bold", 700)):
            src = os.path.join(args.exo2, folder, f"Exo2_{folder}.ttf")
            rename_family(src, os.path.join(OUT, f"DezevoDora-{style}.ttf"), "DezevoDora", style, weight,
                          "Exo 2")
    return 0


if __name__ == "__main__":
    sys.exit(main())
