#!/usr/bin/env python3
"""Writes the program's reading table: each Han character that GBK can hold,
a tab and the reading it takes where no word decides, one per line, UTF-8.
That is Unihan's kMandarin (its first toned value: verse reads no toneless
syllable, so 地 "de dì" gives dì; a character with none there takes the
first toned reading of kXHC1983), unless the words of WORDS_JSON
(@pinyin-pro/data's complete.json) read the character another way at least
five times as often, counted in words: kMandarin follows modern prose (似 shì
from 似的, 罗 luō, 为 wèi), the words the language at large (似 sì, 罗 luó,
为 wéi). A character alone on a line of VERSE_WORDS (verse_words.txt, "阙<TAB>
què") takes that reading whatever the others say: the one classical verse
gives it where today's usual reading misleads (阙 què, a palace gate, not
quē).
Usage: make_pinyin_table.py UNIHAN_READINGS OUT [WORDS_JSON [VERSE_WORDS]]
(the readings file plain or .bz2, as Debian's unicode-data ships it; an
absent WORDS_JSON leaves kMandarin alone)."""
import bz2
import collections
import json
import os
import sys
import unicodedata

TONE_MARKS = "\u0304\u0301\u030c\u0300"  # macron, acute, caron, grave
# How many times as many words a reading needs to win over kMandarin's.
OUTNUMBER = 5


def toned(syllable):
    return any(mark in unicodedata.normalize("NFD", syllable) for mark in TONE_MARKS)


def word_readings(path):
    """For each character, how many words read it each (toned) way."""
    counts = collections.defaultdict(collections.Counter)
    if not path or not os.path.exists(path):
        return counts
    with open(path, encoding="utf-8") as f:
        for word, value in json.load(f).items():
            syllables = value[0].split(" ")
            if len(syllables) != len(word):
                continue
            for character, syllable in zip(word, syllables):
                if toned(syllable):
                    counts[character][syllable] += 1
    return counts


def unihan_readings(source):
    """kMandarin's and kXHC1983's readings of each GBK character, in order."""
    opener = bz2.open if source.endswith(".bz2") else open
    fields_of = collections.defaultdict(dict)
    with opener(source, "rt", encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 3 or fields[1] not in ("kMandarin", "kXHC1983"):
                continue
            character = chr(int(fields[0][2:], 16))
            try:
                character.encode("gbk")
            except UnicodeEncodeError:
                continue  # the window's texts are GBK
            values = fields[2].split(" ")
            if fields[1] == "kXHC1983":
                values = [v.split(":")[1] for v in values]
            fields_of[character][fields[1]] = values
    return fields_of


def choose(mandarin, xhc, words):
    """The reading of one character; "" when it has none."""
    chosen = next((r for r in mandarin if toned(r)), None)
    if chosen is None:
        chosen = next((r for r in xhc if toned(r)), None)
    if words:
        common, count = words.most_common(1)[0]
        if chosen is None or count >= OUTNUMBER * max(1, words[chosen]):
            chosen = common
    return chosen or (mandarin[0] if mandarin else "")


def verse_defaults(path):
    """character -> reading, from VERSE_WORDS' lines of one character."""
    found = {}
    if path and os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                fields = line.split("#")[0].strip().split("\t")
                if len(fields) == 2 and len(fields[0].strip()) == 1:
                    found[fields[0].strip()] = fields[1].strip()
    return found


def main(source, out, words_path=None, verse_words_path=None):
    words = word_readings(words_path)
    verse = verse_defaults(verse_words_path)
    readings = {}
    for character, fields in unihan_readings(source).items():
        if "kMandarin" not in fields:
            continue
        readings[character] = verse.get(character) or choose(
            fields["kMandarin"], fields.get("kXHC1983", []), words.get(character))
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        for character in sorted(readings):
            f.write(f"{character}\t{readings[character]}\n")


if __name__ == "__main__":
    main(*sys.argv[1:5])
