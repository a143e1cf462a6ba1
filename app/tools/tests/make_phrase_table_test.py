#!/usr/bin/env python3
"""The phrase table's maker: the dictionary's words that hold a polyphone,
and the verse words it lacks added, never over its own."""
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import make_phrase_table  # noqa: E402


class VerseWordsTest(unittest.TestCase):
    def test_verse_words_fill_what_the_dictionary_lacks(self):
        with tempfile.TemporaryDirectory() as folder:
            dictionary = os.path.join(folder, "complete.json")
            with open(dictionary, "w", encoding="utf-8") as f:
                json.dump({"婀娜": ["ē nuó", 1e-9], "安娜": ["ān nà", 1e-9],
                           "沈阳": ["shěn yáng", 1e-9], "沉沉": ["chén chén", 1e-9],
                           "青山": ["qīng shān", 1e-9]}, f, ensure_ascii=False)
            verse = os.path.join(folder, "verse_words.txt")
            with open(verse, "w", encoding="utf-8") as f:
                f.write("# a comment\n娜嬝\tnuó niǎo\n沈沈\tchén chén\n沈阳\tchén yáng\n")
            out = os.path.join(folder, "phrases.txt")
            make_phrase_table.main(dictionary, out, verse)
            with open(out, encoding="utf-8") as f:
                lines = f.read().splitlines()
            # 青山 holds no polyphone; 沈阳 keeps the dictionary's reading.
            self.assertEqual(sorted(lines), sorted([
                "婀娜\tē nuó", "安娜\tān nà", "沈阳\tshěn yáng", "娜嬝\tnuó niǎo",
                "沈沈\tchén chén"]))


if __name__ == "__main__":
    unittest.main()
