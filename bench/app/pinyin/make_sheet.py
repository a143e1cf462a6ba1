#!/usr/bin/env python3
"""The blind check of 显示拼音's polyphones, in three steps.

  make_sheet.py names SEED COUNT > names.txt
      COUNT names of two to four characters, drawn with SEED from common
      surnames and name characters (a seed no one tuned the readings on).
  make_sheet.py sheet LINES UNIHAN_READINGS OUTDIR
      From pinyin_lines' output: OUTDIR/sheet.txt, the poem lines with their
      pinyin and each polyphone numbered, for a reader who is told nothing of
      how the readings were made; OUTDIR/key.tsv, what each number stands
      for. A polyphone is a character a standard modern dictionary reads in
      more than one way (Unihan's kXHC1983), tones included.
  make_sheet.py score KEY MARKS
      MARKS: the reader's answer, one wrong item a line ("17 huán" or just
      "17"; "#" starts a comment). Prints the share read right and the
      wrong readings by character.
"""
import bz2
import collections
import random
import re
import sys

SURNAMES = ("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘"
            "于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱"
            "江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤")
GIVEN = ("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏辉建林晶飞玲"
         "宇浩凯健俊帆帅旭宁欣雪梅琳颖慧佳嘉怡思雨婷晨阳博文斌志鑫鹤松柏竹兴国荣"
         "海波宏亮德成安康永乐长远春秋夏冬云山川清泉雅静睿哲轩然子涵若溪月星光"
         "晓天诗书琴画宜昊翔鸿运达发展振家和顺福贵喜庆瑞祥行重还乐朝长调少中正"
         "仁义礼智信忠孝良善美好青红白金银铭恒远航凌霄一鸣心语梦媛倩蓉菲露婉")


def names(seed, count):
    rng = random.Random(seed)
    seen = set()
    while len(seen) < count:
        size = rng.choices((1, 2, 3), weights=(3, 6, 1))[0]
        name = rng.choice(SURNAMES) + "".join(rng.choice(GIVEN) for _ in range(size))
        if name not in seen:
            seen.add(name)
            print(name)


def polyphones(unihan):
    opener = bz2.open if unihan.endswith(".bz2") else open
    found = {}
    with opener(unihan, "rt", encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 3 and fields[1] == "kXHC1983":
                readings = {r.split(":")[1] for r in fields[2].split(" ")}
                if len(readings) > 1:
                    found[chr(int(fields[0][2:], 16))] = sorted(readings)
    return found


def sheet(lines_path, unihan, outdir):
    many = polyphones(unihan)
    item = 0
    with open(lines_path, encoding="utf-8") as src, \
         open(f"{outdir}/sheet.txt", "w", encoding="utf-8") as out, \
         open(f"{outdir}/key.tsv", "w", encoding="utf-8") as key:
        out.write("Each poem line, its pinyin, and numbered characters that have more than\n"
                  "one reading. Mark every number whose reading a careful reader of this\n"
                  "line would not give it.\n\n")
        poem = None
        for row in src:
            name, line, syllables = row.rstrip("\n").split("\t")
            if name != poem:
                poem = name
                out.write(f"== {name}\n")
            readings = syllables.split(" ")
            marks = []
            for character, reading in zip(line, readings):
                if character in many and reading != "-":
                    item += 1
                    marks.append(f"[{item}] {character} {reading}")
                    key.write(f"{item}\t{name}\t{line}\t{character}\t{reading}\n")
            out.write(f"{line}\n  {syllables}\n")
            if marks:
                out.write("  " + "   ".join(marks) + "\n")
    print(f"{item} polyphones on the sheet", file=sys.stderr)


def score(key_path, marks_path):
    key = {}
    with open(key_path, encoding="utf-8") as f:
        for row in f:
            number, _, line, character, reading = row.rstrip("\n").split("\t")
            key[int(number)] = (line, character, reading)
    wrong = {}
    with open(marks_path, encoding="utf-8") as f:
        for row in f:
            row = row.split("#")[0].strip()
            match = re.match(r"\[?(\d+)\]?\s*(\S*)", row)
            if match and int(match.group(1)) in key:
                wrong[int(match.group(1))] = match.group(2)
    right = len(key) - len(wrong)
    print(f"{right} of {len(key)} polyphones right: {100.0 * right / max(1, len(key)):.1f} %")
    by_character = collections.Counter(key[n][1] for n in wrong)
    for character, count in by_character.most_common():
        examples = [f"{key[n][0]} {key[n][2]}->{wrong[n] or '?'}"
                    for n in wrong if key[n][1] == character][:3]
        print(f"  {character} wrong {count}x, e.g. " + "; ".join(examples))


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    if command == "names":
        names(int(args[0]), int(args[1]))
    elif command == "sheet":
        sheet(*args)
    elif command == "score":
        score(*args)
    else:
        sys.exit(__doc__)
