#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the desktop entry and the metainfo carry every text of theirs in each language of the
program, German besides English: usage: check-translated.py DESKTOP METAINFO."""
import configparser
import sys
import xml.etree.ElementTree as ElementTree

LANGUAGES = ["de"]
DESKTOP_KEYS = ["Name", "GenericName", "Comment", "Keywords"]
LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def desktop_problems(path):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    group = entry["Desktop Entry"]
    return [f"{path}: no {key}[{lang}]" for key in DESKTOP_KEYS if key in group
            for lang in LANGUAGES if f"{key}[{lang}]" not in group]


def metainfo_problems(path):
    """An untranslated element is followed by its translations, as appstream reads them."""
    problems = []
    for parent in ElementTree.parse(path).iter():
        children = list(parent)
        for at, child in enumerate(children):
            if LANG in child.attrib or child.tag not in {"name", "summary", "developer_name", "p", "li",
                                                        "caption"}:
                continue
            following = {c.attrib.get(LANG) for c in children[at + 1:at + 1 + len(LANGUAGES)] if c.tag == child.tag}
            for lang in LANGUAGES:
                if lang not in following:
                    problems.append(f"{path}: <{child.tag}> \"{(child.text or '').strip()[:40]}\" has no {lang} text")
    return problems


def main():
    desktop, metainfo = sys.argv[1:3]
    problems = desktop_problems(desktop) + metainfo_problems(metainfo)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"translated: {', '.join(LANGUAGES)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
