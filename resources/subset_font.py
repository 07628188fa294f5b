#!/usr/bin/env python3
"""Cuts one interface typeface out of a source face.

Keeps only the given code points (and their layout tables), renames the family
so that the subset is never mistaken for the original, and writes it without
a fresh timestamp, so the same inputs always give the same bytes.

The pair kerning of the GPOS 'kern' feature is also written as a 'kern'
table: JUCE's FreeType path reads kerning from that table only.
"""

import argparse
import sys

from fontTools import subset
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

# A format 0 subtable's length is 16 bits: 14 header bytes and 6 per pair.
MAX_PAIRS_PER_SUBTABLE = (0xFFFF - 14) // 6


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


def pair_lookups(gpos):
    """The pair adjustment subtables of the 'kern' feature, lookup by lookup."""
    indices = set()
    for record in gpos.FeatureList.FeatureRecord:
        if record.FeatureTag == "kern":
            indices.update(record.Feature.LookupListIndex)

    lookups = []
    for index in sorted(indices):
        lookup = gpos.LookupList.Lookup[index]
        subtables = []
        for subtable in lookup.SubTable:
            if lookup.LookupType == 9:
                if subtable.ExtensionLookupType != 2:
                    continue
                subtable = subtable.ExtSubTable
            elif lookup.LookupType != 2:
                continue
            subtables.append(subtable)
        lookups.append(subtables)
    return lookups


def x_advance(value_record):
    if value_record is None:
        return 0
    return getattr(value_record, "XAdvance", 0) or 0


def pair_value(subtables, first, second):
    """What one lookup adds between two glyphs, or None when it does not apply.
    The first subtable that applies to the pair wins."""
    for subtable in subtables:
        coverage = subtable.Coverage.glyphs
        if first not in coverage:
            continue
        if subtable.Format == 1:
            pair_set = subtable.PairSet[coverage.index(first)]
            for record in pair_set.PairValueRecord:
                if record.SecondGlyph == second:
                    return x_advance(record.Value1)
            continue  # the pair is not listed: the next subtable may have it
        if subtable.Format == 2:
            class1 = subtable.ClassDef1.classDefs.get(first, 0)
            class2 = subtable.ClassDef2.classDefs.get(second, 0)
            return x_advance(subtable.Class1Record[class1].Class2Record[class2].Value1)
    return None


def gpos_kerning(font):
    """Every non-zero horizontal pair adjustment, as {(first, second): units}."""
    if "GPOS" not in font:
        return {}

    lookups = pair_lookups(font["GPOS"].table)
    glyphs = font.getGlyphOrder()
    pairs = {}
    for first in glyphs:
        for second in glyphs:
            total = 0
            for subtables in lookups:
                value = pair_value(subtables, first, second)
                if value:
                    total += value
            if total:
                pairs[(first, second)] = total
    return pairs


def add_kern_table(font, pairs):
    if not pairs:
        return

    kern = newTable("kern")
    kern.version = 0
    kern.kernTables = []
    items = sorted(pairs.items(), key=lambda item: (font.getGlyphID(item[0][0]), font.getGlyphID(item[0][1])))
    for start in range(0, len(items), MAX_PAIRS_PER_SUBTABLE):
        table = KernTable_format_0()
        table.coverage = 1  # horizontal kerning values
        table.kernTable = dict(items[start:start + MAX_PAIRS_PER_SUBTABLE])
        kern.kernTables.append(table)
    font["kern"] = kern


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

    add_kern_table(font, gpos_kerning(font))
    rename(font, args.family, args.style)
    font.save(args.output)


if __name__ == "__main__":
    main()
