// Reading the corpus's JSON files: arrays of poems (author, title or a ci's
// tune, the text as "paragraphs", "content" or "para", id) and arrays of
// tone marks (strains, id) and of search counts (author, title, baidu, so360).
// A small reader of our own: only strings, arrays of strings and those two
// counts are kept, anything else is checked for well-formedness and skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "service/core/result.h"

namespace cangtou::poemsvc {

struct CorpusRecord {
  std::string id, author, title;
  std::string tune;                     // "rhythmic": the tune a ci or qu is written to
  std::vector<std::string> paragraphs;  // a poem's text, or the "strains" of a marks file
  // The rank files: how many pages two search engines found for the poem
  // (0 when the record has none or it is not a whole number).
  std::uint64_t baidu = 0, so360 = 0;
};

// Parses a top-level array of objects; on malformed JSON, the failure says
// the byte offset and reason. Example:
//   [{"author":"李白","paragraphs":["床前明月光，疑是地上霜。"],"id":"x"}]
[[nodiscard]] Result<std::vector<CorpusRecord>> ParseCorpusJson(std::string_view json);

}  // namespace cangtou::poemsvc
