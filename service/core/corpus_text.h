// One corpus file's poems as the index takes them: each paragraph split at
// ，。！？； into pieces, editors' bracketed notes cut out and their remarks
// dropped, the text turned simplified with OpenCC (t2s) and variant forms
// folded; and, for the shi, each piece's 平/仄 marks where they line up.
#pragma once

#include <string>
#include <vector>

#include "service/core/char_forms.h"
#include "service/core/chinese_convert.h"
#include "service/core/corpus_files.h"
#include "service/core/result.h"

namespace cangtou::poemsvc {

struct PoemText {
  std::string author, title;  // simplified, the file's credit filling what the record lacks
  bool hanDynasty = false;    // a Chu ci poet after the Warring States
  std::vector<std::u32string> pieces;      // simplified and folded
  std::vector<std::size_t> paragraphEnds;  // pieces.size() after each paragraph
  std::vector<std::u32string> marks;       // the 平/仄 marks piece by piece; empty unless aligned
};

// Fails, naming the file, when the poems or their marks file cannot be read
// or are not well-formed.
[[nodiscard]] Result<std::vector<PoemText>> ReadPoemTexts(const CorpusFile& file,
                                                          const ChineseConverter& t2s,
                                                          const FoldTable& fold);

}  // namespace cangtou::poemsvc
