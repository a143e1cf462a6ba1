#!/usr/bin/env python3
"""The reading a character takes where no word decides (make_pinyin_table's
choose), over a table of cases, and the table file written from a small
Unihan extract and word list."""
import collections
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import make_pinyin_table  # noqa: E402


class ChooseTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            # kMandarin, kXHC1983, words, expected, why
            (["dì"], [], {}, "dì", "one reading"),
            (["de", "dì"], [], {}, "dì", "the first toned value, not the particle"),
            (["me"], ["ma", "me", "yāo"], {}, "yāo", "none toned: the dictionary's first toned"),
            (["shì"], [], {"sì": 136, "shì": 3}, "sì", "words five times as many win"),
            (["wèi"], [], {"wéi": 1091, "wèi": 112}, "wéi", "nine times as many"),
            (["zhǐ"], [], {"zhī": 191, "zhǐ": 70}, "zhǐ", "fewer than five times keep kMandarin"),
            (["luō"], [], {"luó": 1500}, "luó", "no word reads kMandarin's at all"),
            (["zhe"], [], {"zhù": 160, "zhuó": 8}, "zhù", "toneless, words decide"),
            (["hm"], [], {}, "hm", "nothing toned anywhere: kept as it is"),
        ]
        for mandarin, xhc, words, expected, why in cases:
            with self.subTest(why):
                self.assertEqual(make_pinyin_table.choose(mandarin, xhc, collections.Counter(words)),
                                 expected)


class TableFileTest(unittest.TestCase):
    def test_writes_gbk_characters_with_their_readings(self):
        with tempfile.TemporaryDirectory() as folder:
            unihan = os.path.join(folder, "Unihan_Readings.txt")
            with open(unihan, "w", encoding="utf-8") as f:
                f.write("U+5730\tkMandarin\tde dì\n"
                        "U+4F3C\tkMandarin\tshì\n"
                        "U+4F3C\tkXHC1983\t1054.020:shì 1090.080:sì\n"
                        "U+20000\tkMandarin\thē\n")  # beyond GBK: left out
            words = os.path.join(folder, "complete.json")
            # Ten words read 似 sì for the one (似的) that reads it shì.
            entries = {f"{a}似": [f"{r} sì", 1e-9] for a, r in
                       zip("相类好近酷貌恰疑看真", "xiāng lèi hǎo jìn kù mào qià yí kàn zhēn".split())}
            entries["似的"] = ["shì de", 1e-9]
            with open(words, "w", encoding="utf-8") as f:
                json.dump(entries, f, ensure_ascii=False)
            out = os.path.join(folder, "pinyin.txt")
            make_pinyin_table.main(unihan, out, words)
            with open(out, encoding="utf-8") as f:
                self.assertEqual(f.read(), "似\tsì\n地\tdì\n")
            # Without the words, kMandarin stands.
            make_pinyin_table.main(unihan, out)
            with open(out, encoding="utf-8") as f:
                self.assertEqual(f.read(), "似\tshì\n地\tdì\n")
            # A character alone in the verse words takes verse's reading over
            # both; their words and rules do not touch the table.
            verse = os.path.join(folder, "verse_words.txt")
            with open(verse, "w", encoding="utf-8") as f:
                f.write("# 地 as verse reads it, for the test\n地\tdi\n似…\tsì\t的\n似的\tsì de\n")
            make_pinyin_table.main(unihan, out, words, verse)
            with open(out, encoding="utf-8") as f:
                self.assertEqual(f.read(), "似\tsì\n地\tdi\n")


if __name__ == "__main__":
    unittest.main()
