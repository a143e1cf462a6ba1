#!/usr/bin/env python3
"""Writes the program's phrase readings: the words of a word-reading
dictionary (pinyin-pro's data, @pinyin-pro/data on npm, ISC licence) that
hold a polyphone, each a tab and one syllable per character, one per line,
UTF-8. A syllable the dictionary leaves toneless (a neutral tone, which verse
does not read) is "-": the verse's own reading or the character's common one
serves there. The tone changes of 一 and 不 before another syllable are
undone (yī, bù), as dictionaries print them. VERSE_WORDS adds words of
classical verse the dictionary lacks (verse_words.txt beside this script).
Usage: make_phrase_table.py COMPLETE_JSON OUT [VERSE_WORDS]
(an absent JSON gives a table of the verse words alone)."""
import json
import os
import sys
import unicodedata

TONE_MARKS = "\u0304\u0301\u030c\u0300"  # macron, acute, caron, grave
BASE = {"一": "yī", "不": "bù"}


def toned(syllable):
    return any(mark in unicodedata.normalize("NFD", syllable) for mark in TONE_MARKS)


def verse_words(path):
    """word -> syllables, from lines "word<TAB>syllables"; "#" starts a comment."""
    found = {}
    if path:
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.split("#")[0].strip()
                if "\t" in line:
                    word, syllables = line.split("\t", 1)
                    found[word.strip()] = syllables.strip()
    return found


def main(source, out, verse_words_path=None):
    words = {}
    if os.path.exists(source):
        with open(source, encoding="utf-8") as f:
            words = json.load(f)
    else:
        print(f"warning: {source} is missing; 显示拼音 reads one character at a time",
              file=sys.stderr)
    for word, syllables in verse_words(verse_words_path).items():
        words.setdefault(word, [syllables, 0])
    # A polyphone is a character the dictionary reads in more than one way.
    seen = {}
    entries = []
    for word, value in words.items():
        syllables = value[0].split(" ")
        if len(word) < 2 or len(word) > 8 or len(syllables) != len(word):
            continue
        try:
            word.encode("gbk")
        except UnicodeEncodeError:
            continue  # the window's texts are GBK
        readings = []
        for character, syllable in zip(word, syllables):
            if character in BASE:
                syllable = BASE[character]
            if not toned(syllable):
                readings.append("-")
                continue
            readings.append(syllable)
            seen.setdefault(character, set()).add(syllable)
        entries.append((word, readings))
    polyphones = {c for c, readings in seen.items() if len(readings) > 1}
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        for word, readings in sorted(entries):
            if any(c in polyphones and r != "-" for c, r in zip(word, readings)):
                f.write(f"{word}\t{' '.join(readings)}\n")


if __name__ == "__main__":
    main(*sys.argv[1:4])
