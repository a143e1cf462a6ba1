#!/usr/bin/env python3
"""Writes the program's phrase readings: the words of a word-reading
dictionary (pinyin-pro's data, @pinyin-pro/data on npm, ISC licence) that
hold a polyphone, each a tab, one syllable per character, a tab and the
word's cost, one per line, UTF-8. The cost is -10 log10 of how often the
dictionary finds the word (about 80 for 还是, 115 for a rare word); where
two cuts of a line are otherwise alike, the one of cheaper words wins.
VERSE_COST, cheaper than any dictionary word, is every verse word's; a
word a rule makes costs RULE_COST, a fairly common word's, or the
dictionary's same word's where that is less: a rule reads a character
and, against a rare word of the dictionary, its word wins (那得 知, not
那 得知).
A syllable the dictionary leaves toneless (a neutral tone, which verse
does not read) is "-": the verse's own reading or the character's common one
serves there. The tone changes of 一 and 不 before another syllable are
undone (yī, bù), as dictionaries print them. VERSE_WORDS (verse_words.txt
beside this script) gives words as classical verse reads them; they win
over the dictionary's, which follows modern prose (几席 jī xí, not jǐ xí),
and a "-" in them keeps the dictionary's syllable. Its rules read a
character one way beside any of a list ("重…<TAB>chóng<TAB>寻 到": 重寻 and
重到 read chóng, the other character left open; "…斗" for the character
after); "XX" in a list stands for every doubled character the words hold
(还草草); the rule's word and the listed ones may be of several characters
("好事…" beside 人 makes 好事人; "…发" beside 萧萧 makes 萧萧发). A word the dictionary spells with 沉 is also read in verse's
spelling 沈 (沈水 chén shuǐ). Single characters in VERSE_WORDS are for
make_pinyin_table.py, not here.
Usage: make_phrase_table.py COMPLETE_JSON OUT [VERSE_WORDS]
(an absent JSON gives a table of the verse words alone)."""
import json
import math
import os
import sys
import unicodedata

VERSE_COST = 60
RULE_COST = 85
RAREST_COST = 120


def cost(frequency):
    """-10 log10 of a word's frequency, at most RAREST_COST."""
    if not frequency or frequency <= 0:
        return RAREST_COST
    return min(RAREST_COST, max(VERSE_COST + 1, round(-10 * math.log10(frequency))))


TONE_MARKS = "\u0304\u0301\u030c\u0300"  # macron, acute, caron, grave
BASE = {"一": "yī", "不": "bù"}


def toned(syllable):
    return any(mark in unicodedata.normalize("NFD", syllable) for mark in TONE_MARKS)


ELLIPSIS = "\u2026"  # … in a rule: where the listed characters stand
DOUBLED = "XX"  # in a rule's list: every doubled character


def verse_lines(path):
    """The fields of each line of VERSE_WORDS; "#" starts a comment."""
    if not path:
        return []
    with open(path, encoding="utf-8") as f:
        fields = [line.split("#")[0].strip().split("\t") for line in f]
    return [[x.strip() for x in row] for row in fields if len(row) >= 2]


def verse_words(path, doubled=()):
    """word -> (syllables, whether a rule made it): the words of VERSE_WORDS
    and those its rules make (with doubled, the doubled words an "XX" stands
    for)."""
    found = {}
    for row in verse_lines(path):
        word, syllables = row[0], row[1]
        if ELLIPSIS not in word:
            if len(word) >= 2:
                found[word] = (syllables, False)
            continue
        character = word.replace(ELLIPSIS, "")
        before = word.startswith(character)
        for other in (row[2].split() if len(row) > 2 else []):
            for neighbour in (doubled if other == DOUBLED else [other]):
                open_ = " ".join("-" for _ in neighbour)
                made = character + neighbour if before else neighbour + character
                if made not in found or found[made][1]:  # a verse word wins over a rule
                    found[made] = (f"{syllables} {open_}" if before else f"{open_} {syllables}",
                                   True)
    return found


def merged(verse, dictionary):
    """verse's syllables, the dictionary's where verse leaves one open."""
    if dictionary is None or len(dictionary) != len(verse):
        return verse
    return [d if v == "-" else v for v, d in zip(verse, dictionary)]


def main(source, out, verse_words_path=None):
    words = {}
    if os.path.exists(source):
        with open(source, encoding="utf-8") as f:
            words = json.load(f)
    else:
        print(f"warning: {source} is missing; 显示拼音 reads one character at a time",
              file=sys.stderr)
    doubled = sorted(w for w in words if len(w) == 2 and w[0] == w[1])
    prices = {}  # the verse words' costs
    for word, (syllables, ruled) in verse_words(verse_words_path, doubled).items():
        known = words.get(word)
        readings = merged(syllables.split(" "), known[0].split(" ") if known else None)
        prices[word] = (VERSE_COST if not ruled else
                        min(RULE_COST, cost(known[1])) if known else RULE_COST)
        words[word] = [" ".join(readings), None]
    # Verse spells 沉 as 沈: each 沉 word in that spelling too, where the
    # words do not already hold it (沈阳 is a city).
    for word, value in list(words.items()):
        spelled = word.replace("沉", "沈")
        if spelled != word and spelled not in words:
            words[spelled] = value
            if word in prices:
                prices[spelled] = prices[word]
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
        entries.append((word, readings, prices.get(word) or cost(value[1])))
    polyphones = {c for c, readings in seen.items() if len(readings) > 1}
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        for word, readings, price in sorted(entries):
            if any(c in polyphones and r != "-" for c, r in zip(word, readings)):
                f.write(f"{word}\t{' '.join(readings)}\t{price}\n")


if __name__ == "__main__":
    main(*sys.argv[1:4])
