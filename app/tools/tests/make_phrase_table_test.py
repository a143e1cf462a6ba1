#!/usr/bin/env python3
"""The phrase table's maker: the dictionary's words that hold a polyphone,
the verse words over them, the verse rules' words and 沈 for 沉."""
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import make_phrase_table  # noqa: E402


class VerseWordsTest(unittest.TestCase):
    @staticmethod
    def table(dictionary, verse_text, costs=False):
        """The table's lines, without their costs unless costs."""
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "complete.json")
            with open(source, "w", encoding="utf-8") as f:
                json.dump({w: r if isinstance(r, list) else [r, 1e-9]
                           for w, r in dictionary.items()}, f, ensure_ascii=False)
            verse = os.path.join(folder, "verse_words.txt")
            with open(verse, "w", encoding="utf-8") as f:
                f.write(verse_text)
            out = os.path.join(folder, "phrases.txt")
            make_phrase_table.main(source, out, verse)
            with open(out, encoding="utf-8") as f:
                lines = f.read().splitlines()
            return sorted(lines if costs else [line.rsplit("\t", 1)[0] for line in lines])

    def test_verse_words_fill_and_correct_the_dictionary(self):
        lines = self.table(
            {"婀娜": "ē nuó", "安娜": "ān nà", "几席": "jǐ xí",
             "几时": "jǐ shí", "青山": "qīng shān"},
            "# a comment\n娜嬝\tnuó niǎo\n几席\tjī xí\n阙\tquè\n")
        # 青山 holds no polyphone; 几席 is verse's; 阙 alone is not a word.
        self.assertEqual(lines, sorted([
            "婀娜\tē nuó", "安娜\tān nà", "娜嬝\tnuó niǎo", "几席\tjī xí", "几时\tjǐ shí"]))

    def test_rules_make_words_the_dictionary_fills_in(self):
        dictionary = {"重到": "zhòng dào", "重要": "zhòng yào", "还有": "hái yǒu", "还家": "huán jiā",
                      "草草": "cǎo cǎo", "依依": "yī yī", "数斗": "shù dòu",
                      "斗争": "dòu zhēng", "沉水": "chén shuǐ", "沉香": "chén xiāng",
                      "沈阳": "shěn yáng", "好事": "hǎo shì", "萧萧": "xiāo xiāo",
                      "发生": "fā shēng"}
        verse = ("重…\tchóng\t到 寻\n还…\thái\t似 XX\n…斗\tdǒu\t数\n"
                 "好事…\thào shì\t人\n…发\tfà\t萧萧\n"
                 "# the dictionary's 沉水 is overruled here\n沈水\tchén shuì\n")
        lines = self.table(dictionary, verse)
        cases = [
            ("重到\tchóng dào", "a rule overrules the dictionary, which fills the open syllable"),
            ("重寻\tchóng -", "a rule's word the dictionary lacks: the other character open"),
            ("重要\tzhòng yào", "a word no rule makes keeps the dictionary's reading"),
            ("还似\thái -", "a rule before a character"),
            ("还草草\thái - -", "XX: every doubled word"),
            ("还依依\thái - -", "XX: every doubled word"),
            ("数斗\tshù dǒu", "a rule after a character"),
            ("好事人\thào shì -", "a rule reading a word of two characters"),
            ("好事\thǎo shì", "the rule's own word alone keeps the dictionary's reading"),
            ("萧萧发\t- - fà", "a rule beside a word of two characters"),
            ("斗争\tdòu zhēng", "the dictionary's own word untouched"),
            ("沈香\tchén xiāng", "a 沉 word spelled with 沈"),
            ("沈水\tchén shuì", "a verse word beats the 沉 word's copy"),
            ("沈阳\tshěn yáng", "a 沈 word of the dictionary is never replaced by the 沉 copy"),
        ]
        for line, why in cases:
            with self.subTest(why):
                self.assertIn(line, lines)

    def test_each_word_costs_what_the_dictionary_finds_it_verse_least(self):
        lines = self.table(
            {"还是": ["hái shì", 9.9e-9], "长相": ["zhǎng xiàng", 2.5e-10],
             "还家": ["huán jiā", 0], "重到": ["zhòng dào", 1e-12],
             "重要": ["zhòng yào", 1e-8], "长短": ["cháng duǎn", 1e-9]},
            "重到\tchóng dào\n", costs=True)
        self.assertEqual(lines, sorted([
            "还是\thái shì\t80",       # -10 log10 9.9e-9
            "长相\tzhǎng xiàng\t96",
            "还家\thuán jiā\t120",     # no frequency: the rarest
            "重到\tchóng dào\t60",     # a verse word: cheaper than any
            "重要\tzhòng yào\t80", "长短\tcháng duǎn\t90"]))

    def test_a_rule_reads_a_character_at_a_common_word_s_cost(self):
        lines = self.table(
            {"还是": ["hái shì", 9.9e-9], "还家": ["huán jiā", 1e-10],
             "还乡": ["huán xiāng", 1e-10], "为人": ["wéi rén", 1e-8], "为何": ["wèi hé", 1e-8]},
            "还…\thái\t似 是 家\n为…\twèi\t君\n为君\twèi jūn\n", costs=True)
        self.assertEqual(lines, sorted([
            "还是\thái shì\t80",      # the dictionary's word, its cost
            "还似\thái -\t85",        # a rule's word the dictionary lacks
            "还家\thái jiā\t85",      # a rarer word of the dictionary
            "还乡\thuán xiāng\t100",  # no rule: the dictionary's
            "为君\twèi jūn\t60",      # a verse word wins over a rule's
            "为人\twéi rén\t80", "为何\twèi hé\t80"]))


if __name__ == "__main__":
    unittest.main()
