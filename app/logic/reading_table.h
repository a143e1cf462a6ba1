// The readings 显示拼音 shows: the words of a word-reading dictionary for
// the polyphones they hold (phrases.txt, which the build makes from
// @pinyin-pro/data), and each Han character's most common Mandarin reading
// (pinyin.txt, from Unihan's kMandarin), both beside the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/types.h"

namespace cangtou {

// The table's file beside the program: one "字<TAB>zì" per line, UTF-8.
inline constexpr std::string_view kReadingTableFile = "pinyin.txt";
// The phrases' file: one "还是<TAB>hái shì<TAB>80" per line, one syllable
// per character, "-" where the word leaves a character's reading open, and
// the word's cost (-10 log10 of how often it is found; verse's words 60).
inline constexpr std::string_view kPhraseTableFile = "phrases.txt";
// The longest word looked up, in characters.
inline constexpr std::size_t kLongestPhrase = 8;
// The cost of a phrase whose line gives none.
inline constexpr unsigned kUnpricedPhrase = 100;

// No more characters than this get a reading: a label shows far fewer.
inline constexpr std::size_t kMostReadCharacters = 256;

class ReadingTable {
 public:
  // Lines without a tab, or with an empty reading, are skipped. phrasesUtf8:
  // the phrases' lines; one whose syllables do not match its characters in
  // number is skipped, one without a cost costs kUnpricedPhrase.
  static ReadingTable Parse(std::string_view utf8, std::string_view phrasesUtf8 = {});
  // DataDirectory() + "/pinyin.txt" and "/phrases.txt" (beside the program
  // in a build tree); what cannot be read is left empty.
  static ReadingTable LoadBesideProgram();

  std::size_t size() const { return readings_.size(); }
  std::size_t phraseCount() const { return phrases_.size(); }
  // The reading of one character (its GBK or GB18030 bytes); "" when unknown.
  Text Of(std::string_view character) const;

  // One reading per character of text, in order, "" for characters without
  // one (punctuation, letters, the typing bar). Words first: text is cut
  // into the table's phrases and single characters, the cut of fewest
  // pieces winning; then the one whose words cross fewer of a verse line's
  // pauses (after the second and fourth of seven characters, the second of
  // five: 斗大|洲头|却系船, not 斗|大洲头); then fewer characters alone;
  // then cheaper words (more common, or verse's own); then the longer word
  // at the end. A phrase reads its characters (not those it leaves open).
  // A character no word reads takes its given reading where that is not ""
  // (the verse's own, from the poem service), else the table's. At most
  // kMostReadCharacters.
  // Example: "林中还有" -> {"lín", "zhōng", "hái", "yǒu"} with 还有 a phrase,
  // whatever is given for 还; "看花" with given {"kān"} -> {"kān", "huā"}.
  std::vector<Text> ReadingsOf(const Text& text, const std::vector<Text>& given = {}) const;

 private:
  // A phrase: its characters' GBK bytes and its syllables (GBK, one space
  // between), both in text_.
  struct Phrase {
    std::uint32_t key, keyLength, readings, readingsLength, cost;
  };
  std::string_view KeyOf(const Phrase& p) const { return {text_.data() + p.key, p.keyLength}; }
  // The phrase spelled by key, nullptr when there is none.
  const Phrase* PhraseOf(std::string_view key) const;
  // The same for the count characters from from (at least two).
  const Phrase* WordAt(const std::vector<std::string_view>& characters, std::size_t from,
                       std::size_t count) const;
  std::vector<std::string_view> SyllablesOf(const Phrase& p) const;
  // Characters [start, start + length) read as one word, or one alone.
  struct Span {
    std::size_t start, length;
  };
  // The best cut of characters into phrases and characters alone.
  std::vector<Span> Segment(const std::vector<std::string_view>& characters) const;

  std::unordered_map<std::string, Text> readings_;
  std::string text_;             // the phrases' file, in GBK
  std::vector<Phrase> phrases_;  // sorted by key
};

// The characters of a GBK (GB18030) text, each as its bytes; a lone lead
// byte at the end stands alone.
std::vector<std::string_view> Characters(const Text& text);

}  // namespace cangtou
