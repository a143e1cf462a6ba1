#!/usr/bin/env python3
"""Writes the program's reading table: each Han character that GBK can hold,
a tab and its most common Mandarin reading (the first of Unihan's kMandarin),
one per line, UTF-8. Usage: make_pinyin_table.py UNIHAN_READINGS OUT
(the readings file plain or .bz2, as Debian's unicode-data ships it)."""
import bz2
import sys


def main(source, out):
    opener = bz2.open if source.endswith(".bz2") else open
    readings = {}
    with opener(source, "rt", encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 3 or fields[1] != "kMandarin":
                continue
            character = chr(int(fields[0][2:], 16))
            try:
                character.encode("gbk")
            except UnicodeEncodeError:
                continue  # the window's texts are GBK
            readings[character] = fields[2].split(" ")[0]
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        for character in sorted(readings):
            f.write(f"{character}\t{readings[character]}\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
