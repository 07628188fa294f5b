#!/usr/bin/env python3
"""Cuts one interface typeface out of a source face.

Keeps only the given code points (and their layout tables), renames the family
so that the subset is never mistaken for the original, and writes it without
a fresh timestamp, so the same inputs always give the same bytes.
"""

import argparse
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def parse_unicodes(text):
    code_points = []
    for part in text.split(","):
        part = part.strip().upper().replace("U+", "")
        if not part:
            continue
        if "-" in part:
            first, last = part.split("-")
            code_points.extend(range(int(first, 16), int(last, 16) + 1))
        else:
            code_points.append(int(part, 16))
    return code_points


def rename(font, family, style):
    full = family + " " + style
    postscript = family.replace(" ", "") + "-" + style.replace(" ", "")
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 3, 4, 6, 16, 17, 21, 22):
            names.removeNames(nameID=record.nameID)
    for name_id, value in ((1, family), (2, style), (3, postscript), (4, full), (6, postscript)):
        names.setName(value, name_id, 3, 1, 0x409)
        names.setName(value, name_id, 1, 0, 0)

    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FullName = full
        top.FamilyName = family


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--input", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--family", required=True)
    parser.add_argument("--style", required=True)
    parser.add_argument("--unicodes", required=True)
    args = parser.parse_args()

    wanted = parse_unicodes(args.unicodes)
    font = TTFont(args.input, recalcTimestamp=False)

    available = font.getBestCmap()
    missing = [c for c in wanted if c not in available]
    if missing:
        sys.exit("%s lacks %s" % (args.input, ", ".join("U+%04X" % c for c in missing)))

    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = False
    options.glyph_names = False
    options.recalc_timestamp = False

    subsetter = subset.Subsetter(options=options)
    subsetter.populate(unicodes=wanted)
    subsetter.subset(font)

    rename(font, args.family, args.style)
    font.save(args.output)


if __name__ == "__main__":
    main()
