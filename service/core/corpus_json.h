// Reading the corpus's JSON files: arrays of poems (author, title or a ci's
// tune, the text as "paragraphs", "content" or "para", id) and arrays of
// tone marks (strains, id). A small reader of
// our own: only strings and arrays of strings are kept, anything else is
// checked for well-formedness and skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "service/core/result.h"

namespace cangtou::poemsvc {

struct CorpusRecord {
  std::string id, author, title;
  std::string tune;                     // "rhythmic": the tune a ci or qu is written to
  std::vector<std::string> paragraphs;  // a poem's text, or the "strains" of a marks file
};

// Parses a top-level array of objects; on malformed JSON, the failure says
// the byte offset and reason. Example:
//   [{"author":"李白","paragraphs":["床前明月光，疑是地上霜。"],"id":"x"}]
[[nodiscard]] Result<std::vector<CorpusRecord>> ParseCorpusJson(std::string_view json);

}  // namespace cangtou::poemsvc
