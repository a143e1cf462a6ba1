// Building the verse index from the corpus (run once at set-up by
// cangtou-index, and by the tests on their fixture corpus).
//
// From dist/quantangshi/poet.tang.*.json, then poet.song.*.json (Tang first,
// so a line found in both is credited to its Tang poem), then the other
// collections (Song ci, Five Dynasties ci, Yuan qu, the Book of Songs, the
// Chu ci, Nalan Xingde, Cao Cao), each paragraph is split at ，。！？； and
// every piece of exactly 5 or 7 Han characters is a line. Editors' bracketed
// notes are cut out and their remarks dropped. Text is turned simplified
// with OpenCC (t2s) and variant forms folded to their standard form in
// GB2312; a line with a character outside GBK is dropped. The 平/仄 marks of
// dist/strains/json/<same file> (matched by poem id) give each shi line its
// own tones and, counted over the whole corpus, each character's tone (see
// rhyme.h). Character vectors and topics are trained on the corpus itself
// (meaning_builder.h).
#pragma once

#include <cstdint>
#include <string>

#include "service/core/result.h"

namespace cangtou::poemsvc {

struct IndexSources {
  std::string corpusDir;  // the package folder holding dist/
  std::string unihanDir =
      "/usr/share/unicode";   // Unihan_Readings.txt, _Variants.txt and _IRGSources.txt, or .bz2
  std::string corpusVersion;  // "" to read it from corpusDir/package.json
};

struct IndexStats {
  std::uint32_t files = 0, poems = 0, creditedPoems = 0;
  std::uint32_t markedPoems = 0;  // poems whose 平/仄 marks lined up with their text
  std::uint32_t lines5 = 0, lines7 = 0;
  std::uint32_t shiLines5 = 0, shiLines7 = 0;  // of those, from the Tang and Song shi
  std::uint32_t droppedNotGbk = 0;
  std::uint32_t droppedComponents = 0;  // a character's component written alone: not verse
  std::uint32_t droppedPlaceholders = 0;  // a lost character marked 囗 or □
  std::uint32_t runPoems5 = 0, runPoems7 = 0;  // whole poems whose lines stand in order
  std::uint32_t regulated5 = 0, regulated7 = 0;
  std::uint64_t bytes = 0;
};

// Writes the index to outPath (through a temporary file renamed into place,
// so a reader never sees half an index) and returns what went in. On
// failure says why: corpus folder missing, unreadable or malformed file,
// OpenCC unavailable, write error.
[[nodiscard]] Result<IndexStats> BuildVerseIndex(const IndexSources& sources,
                                                 const std::string& outPath);

}  // namespace cangtou::poemsvc
