#!/usr/bin/env python3
"""Builds one bundled text face from the subset .woff files of a @fontsource package.

Steps, in order:
  1. unpack every .woff/.woff2 source to plain sfnt (Windows cannot load WOFF);
  2. merge the subsets (latin first, so its glyphs win where subsets overlap);
  3. freeze the "tnum" feature into the character map: Qt 6.4 offers no way to
     switch OpenType features on, and times, counters and tables need digits
     of one width;
  4. rename the face so that every weight reports the same family name, with
     the weight only in the style name and in OS/2 usWeightClass;
  5. check that Spanish text and our typographic characters are covered.

Needs python3-fonttools (the Debian package; pyenv interpreters usually lack it).
"""
import argparse
import os
import sys
import tempfile

from fontTools.merge import Merger
from fontTools.ttLib import TTFont

# Characters every text face has to draw itself, without falling back to a
# system font: Spanish letters and punctuation plus the typographic marks our
# texts use ("−" is U+2212, the minus sign).
REQUIRED_TEXT = (
    "abcdefghijklmnñopqrstuvwxyzABCDEFGHIJKLMNÑOPQRSTUVWXYZ0123456789"
    "áéíóúüÁÉÍÓÚÜ¿¡“”‘’«»–—…·−%€$°ºª"
)
DIGITS = "0123456789"


def unpack_to_sfnt(source, target):
    font = TTFont(source, recalcTimestamp=False)
    font.flavor = None
    font.save(target)


def single_substitutions(font, feature_tag):
    """Union of the type-1 substitutions a feature applies, for every script."""
    gsub = font["GSUB"].table if "GSUB" in font else None
    if gsub is None or gsub.FeatureList is None:
        raise SystemExit(f"{feature_tag}: the face has no GSUB features")
    lookup_indexes = set()
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag == feature_tag:
            lookup_indexes.update(record.Feature.LookupListIndex)
    if not lookup_indexes:
        raise SystemExit(f"{feature_tag}: feature not found")
    mapping = {}
    for index in sorted(lookup_indexes):
        lookup = gsub.LookupList.Lookup[index]
        for subtable in lookup.SubTable:
            if lookup.LookupType == 7:  # extension wrapper
                if subtable.ExtensionLookupType != 1:
                    raise SystemExit(f"{feature_tag}: lookup {index} is not a single substitution")
                subtable = subtable.ExtSubTable
            elif lookup.LookupType != 1:
                raise SystemExit(f"{feature_tag}: lookup {index} is not a single substitution")
            for source, target in subtable.mapping.items():
                mapping.setdefault(source, target)
    return mapping


def freeze_feature(font, feature_tag):
    mapping = single_substitutions(font, feature_tag)
    changed = set()
    for table in font["cmap"].tables:
        if not table.isUnicode():
            continue
        for code_point, glyph in list(table.cmap.items()):
            if glyph in mapping:
                table.cmap[code_point] = mapping[glyph]
                changed.add(code_point)
    return changed


def set_names(font, family, style, version_note):
    """Same family in the legacy (1) and typographic (16) slots for every weight."""
    name = font["name"]
    old_version = name.getDebugName(5) or ""
    # Name ids from 256 up belong to the STAT/fvar tables, which merging drops.
    name.names = [r for r in name.names if r.nameID not in (1, 2, 4, 5, 16, 17) and r.nameID < 256]
    full_name = f"{family} {style}"
    values = {
        1: family,
        2: style,
        4: full_name,
        5: f"{old_version}; {version_note}" if old_version else version_note,
        16: family,
        17: style,
    }
    for name_id, value in values.items():
        name.setName(value, name_id, 3, 1, 0x409)
    if "STAT" in font:
        del font["STAT"]


def check_face(font, weight, family):
    cmap = font.getBestCmap()
    missing = [c for c in REQUIRED_TEXT if ord(c) not in cmap]
    if missing:
        raise SystemExit(f"{family} {weight}: missing characters {''.join(missing)!r}")
    hmtx = font["hmtx"]
    advances = {hmtx[cmap[ord(d)]][0] for d in DIGITS}
    if len(advances) != 1:
        raise SystemExit(f"{family} {weight}: digits still differ in width {sorted(advances)}")
    if font["OS/2"].usWeightClass != weight:
        raise SystemExit(f"{family}: expected weight {weight}, face says {font['OS/2'].usWeightClass}")


def build_text_face(args):
    with tempfile.TemporaryDirectory() as tmp:
        unpacked = []
        for index, source in enumerate(args.sources):
            target = os.path.join(tmp, f"{index}.ttf")
            unpack_to_sfnt(source, target)
            unpacked.append(target)
        first = TTFont(unpacked[0], recalcTimestamp=False)
        if len(unpacked) == 1:
            font = first
        else:
            font = Merger().merge(unpacked)
            # The merger stamps the current time; keep upstream's so that a
            # re-run gives the same bytes.
            font["head"].created = first["head"].created
            font["head"].modified = first["head"].modified
    frozen = freeze_feature(font, "tnum")
    if not {ord(d) for d in DIGITS} <= frozen:
        raise SystemExit(f"{args.family} {args.weight}: tnum does not cover every digit")
    set_names(font, args.family, args.style, "tabular figures frozen")
    check_face(font, args.weight, args.family)
    font.recalcTimestamp = False
    font.save(args.out)
    print(f"{os.path.basename(args.out)}: {len(font.getGlyphOrder())} glyphs, "
          f"{len(font.getBestCmap())} characters, tnum frozen for {len(frozen)}")


def check_icon_font(args):
    """Fails unless every listed code point is drawn by the icon font."""
    font = TTFont(args.font)
    cmap = font.getBestCmap()
    missing = [f"U+{int(cp, 16):04X}" for cp in args.code_points if int(cp, 16) not in cmap]
    if missing:
        raise SystemExit(f"{args.font}: no glyph for {', '.join(missing)}")
    print(f"{os.path.basename(args.font)}: family {font['name'].getDebugName(1)!r}, "
          f"all {len(args.code_points)} code points present")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)

    face = commands.add_parser("text-face", help="merge subsets, freeze tnum, rename")
    face.add_argument("--family", required=True)
    face.add_argument("--style", required=True)
    face.add_argument("--weight", required=True, type=int)
    face.add_argument("--out", required=True)
    face.add_argument("sources", nargs="+", help="subset files, latin first")
    face.set_defaults(run=build_text_face)

    icons = commands.add_parser("check-icons", help="verify code points of an icon font")
    icons.add_argument("font")
    icons.add_argument("code_points", nargs="+", help="hexadecimal, e.g. E048")
    icons.set_defaults(run=check_icon_font)

    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    sys.exit(main())
