// What the builder takes from Unihan (Debian's unicode-data): each
// character's first Mandarin reading, its other writings and its
// same-meaning variants.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "service/core/result.h"

namespace cangtou::poemsvc {

struct Unihan {
  std::unordered_map<char32_t, std::string> mandarin;  // first reading, e.g. "zhāng"
  // Other writings of the same character (simplified, traditional, z-variants):
  // forms to look it up by.
  std::unordered_map<char32_t, std::vector<char32_t>> variants;
  // Same-meaning variants (他 for 她): another word, so they only lend their
  // lines to be adapted.
  std::unordered_map<char32_t, std::vector<char32_t>> semantic;
};

// Reads Unihan_Readings.txt and Unihan_Variants.txt in dir, each plain or
// bzip2-compressed (as Debian ships them). Fails when the readings cannot
// be read; without the variants file the variant tables stay empty.
[[nodiscard]] Result<Unihan> LoadUnihan(const std::string& dir);

}  // namespace cangtou::poemsvc
