// Each Han character's most common Mandarin reading, from the table the build
// makes from Unihan's kMandarin and places beside the program.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/types.h"

namespace cangtou {

// The table's file beside the program: one "字<TAB>zì" per line, UTF-8.
inline constexpr std::string_view kReadingTableFile = "pinyin.txt";

// No more characters than this get a reading: a label shows far fewer.
inline constexpr std::size_t kMostReadCharacters = 256;

class ReadingTable {
 public:
  // Lines without a tab, or with an empty reading, are skipped.
  static ReadingTable Parse(std::string_view utf8);
  // RunDirectory() + "/pinyin.txt"; an empty table when it cannot be read.
  static ReadingTable LoadBesideProgram();

  std::size_t size() const { return readings_.size(); }
  // The reading of one character (its GBK or GB18030 bytes); "" when unknown.
  Text Of(std::string_view character) const;

  // One reading per character of text, in order, "" for characters without
  // one (punctuation, letters, the typing bar); given readings, where not
  // "", win over the table's. At most kMostReadCharacters.
  // Example: "看花" with given {"kān"} -> {"kān", "huā"}.
  std::vector<Text> ReadingsOf(const Text& text, const std::vector<Text>& given = {}) const;

 private:
  std::unordered_map<std::string, Text> readings_;
};

// The characters of a GBK (GB18030) text, each as its bytes; a lone lead
// byte at the end stands alone.
std::vector<std::string_view> Characters(const Text& text);

}  // namespace cangtou
