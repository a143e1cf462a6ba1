// Which files of the corpus package go into the index, in which order and
// credited how: dist/quantangshi/poet.tang.*.json, then poet.song.*.json
// (Tang first, so a line found in both is credited to its Tang poem), each
// with its 平/仄 marks in dist/strains/json/<same file>; then the other
// collections (Song ci, Five Dynasties ci, Yuan qu, the Book of Songs, the
// Chu ci, Nalan Xingde, Cao Cao).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/core/result.h"

namespace cangtou::poemsvc {

// How a file's poems are credited: dynasty, and the author and title a
// record lacks.
struct Credit {
  std::string_view dynasty, author, titlePrefix;  // titlePrefix e.g. "诗经·"
};

struct CorpusFile {
  std::filesystem::path poems;
  std::optional<std::filesystem::path> strains;  // the shi's marks
  Credit credit;
  bool shi = false;  // from the Tang and Song shi
};

// Every file, the shi first. Fails when the package has no shi files.
[[nodiscard]] Result<std::vector<CorpusFile>> CorpusFiles(const std::filesystem::path& packageDir);

// "<name> <version>" from the package's package.json, "unknown" without one.
[[nodiscard]] std::string CorpusVersion(const std::filesystem::path& packageDir);

// Among the Chu ci, the poets after the Warring States: credited to the Han.
[[nodiscard]] bool HanDynastyChuciPoet(std::string_view author);

}  // namespace cangtou::poemsvc
