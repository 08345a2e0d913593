#!/usr/bin/python3
"""Writes emoji.json, the emoji picker's catalogue, from Debian's Unicode data.

Inputs: emoji-test.txt of the unicode-data package (the emoji, their groups, names and skin-tone
variants) and the English annotations of unicode-cldr-core (the search keywords). The result is
committed; run this again only to follow a newer Unicode release:

    apt-get install unicode-data unicode-cldr-core
    data/emoji/make-emoji-catalogue.py > data/emoji/emoji.json

Shape: one member per group, in the file's order, each an array of entries {"emoji", "name",
"keywords"} with "types" (the five skin tones, lightest first) where the emoji takes one. The
"Component" group (skin tones, hair) has neither keywords nor types. An entry the annotations
do not know (they may be a release behind) is found by its name.
"""
import json
import sys
import xml.etree.ElementTree as ET
from collections import OrderedDict

EMOJI_TEST = "/usr/share/unicode/emoji/emoji-test.txt"
ANNOTATIONS = ["/usr/share/unicode/cldr/common/annotations/en.xml",
               "/usr/share/unicode/cldr/common/annotationsDerived/en.xml"]
TONES = [0x1F3FB, 0x1F3FC, 0x1F3FD, 0x1F3FE, 0x1F3FF]
VS16 = 0xFE0F


def read_keywords():
    keywords = {}
    for path in ANNOTATIONS:
        for node in ET.parse(path).getroot().iter("annotation"):
            if node.get("type") == "tts" or not node.text:
                continue
            words = [w.strip() for w in node.text.split("|") if w.strip()]
            keywords.setdefault(node.get("cp"), words)
    return keywords


def read_emoji():
    groups = OrderedDict()
    group = None
    for line in open(EMOJI_TEST, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("# group:"):
            group = line.split(":", 1)[1].strip()
            groups[group] = []
            continue
        if not line or line.startswith("#"):
            continue
        points, rest = line.split(";", 1)
        status, comment = rest.split("#", 1)
        status = status.strip()
        if status not in ("fully-qualified", "component"):
            continue
        codes = [int(p, 16) for p in points.split()]
        # "# 😀 E1.0 grinning face": the name follows the version.
        name = comment.strip().split(" ", 2)[2]
        groups[group].append((codes, name))
    return groups


def text(codes):
    return "".join(chr(c) for c in codes)


def toned(codes, tone):
    # The modifier goes right after the first code point, in place of a VS16 there.
    rest = codes[1:]
    if rest and rest[0] == VS16:
        rest = rest[1:]
    return [codes[0], tone] + rest


def main():
    keywords = read_keywords()
    groups = read_emoji()
    catalogue = OrderedDict()
    for group, entries in groups.items():
        known = {text(codes) for codes, _ in entries}
        out = []
        for codes, name in entries:
            # A toned form is reached through its base's "types" (two-tone pairs through none:
            # the picker offers one tone at a time).
            if group != "Component" and any(c in TONES for c in codes):
                continue
            entry = OrderedDict([("emoji", text(codes)), ("name", name)])
            if group != "Component":
                words = keywords.get(text(codes)) or keywords.get(text([c for c in codes if c != VS16]))
                entry["keywords"] = words if words else [name]
                forms = [text(toned(codes, tone)) for tone in TONES]
                if not any(c in TONES for c in codes) and all(form in known for form in forms):
                    entry["types"] = forms
            out.append(entry)
        catalogue[group] = out
    json.dump(catalogue, sys.stdout, ensure_ascii=False, indent=1)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
