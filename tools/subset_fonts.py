#!/usr/bin/env python3
"""Writes the browser build's fonts, cut down to the characters the content and the game's code can
show: DejaVu Sans (regular and bold), then the fallbacks for the names' other scripts in the
order the game looks in them (Arabic, Devanagari, Thai, CJK), as the desktop build does.

Usage: subset_fonts.py SOURCE_DIR OUT_DIR
"""
import pathlib
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FONTS = [
    ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVuSans.ttf"),
    ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf"),
    ("/usr/share/fonts/truetype/kacst-one/KacstOne.ttf", "KacstOne.ttf"),
    ("/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf", "Lohit-Devanagari.ttf"),
    ("/usr/share/fonts/truetype/tlwg/Garuda.ttf", "Garuda.ttf"),
    ("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "wqy-microhei.ttf"),
]
TEXT_SUFFIXES = {".json", ".txt", ".tsv", ".cpp", ".h"}


def used_characters(source: pathlib.Path) -> set:
    chars = set(chr(c) for c in range(0x20, 0x7F))  # digits and Latin letters are always drawn
    chars.add("\u25a1")  # the box a missing glyph draws as
    for folder in ("content", "src"):
        for path in (source / folder).rglob("*"):
            if path.suffix in TEXT_SUFFIXES and path.is_file():
                try:
                    text = path.read_text(encoding="utf-8")
                except UnicodeDecodeError as error:
                    sys.exit(f"subset_fonts: {path}: not UTF-8 ({error})")
                chars.update(c for c in text if c.isprintable())
    return chars


def main() -> None:
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    chars = used_characters(source)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    # Neither stb_truetype nor the browser's canvas text runs TrueType hinting programs, and they
    # are a third of the bytes.
    options.hinting = False
    for font_file, name in FONTS:
        font = TTFont(font_file, fontNumber=0, lazy=False)
        cmap = font.getBestCmap()
        wanted = [ord(c) for c in chars if ord(c) in cmap]
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=wanted)
        subsetter.subset(font)
        font.save(out / name)
        print(f"subset_fonts: {name}: {len(wanted)} characters, "
              f"{(out / name).stat().st_size} bytes")


if __name__ == "__main__":
    main()
