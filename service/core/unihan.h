// What the builder takes from Unihan (Debian's unicode-data): each
// character's first Mandarin reading, its other writings, its same-meaning
// variants, its English gloss and its radical.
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
  // The gloss (kDefinition), e.g. 璐 "beautiful variety of jade".
  std::unordered_map<char32_t, std::string> definition;
  // The radical's number (kRSUnicode), a simplified radical counted as its
  // full form (纟 as 糸): 璐 and 琼 both 96.
  std::unordered_map<char32_t, int> radical;
};

// Reads Unihan_Readings.txt, Unihan_Variants.txt and Unihan_IRGSources.txt
// in dir, each plain or bzip2-compressed (as Debian ships them). Fails when
// the readings cannot be read; without the other files their tables stay
// empty.
[[nodiscard]] Result<Unihan> LoadUnihan(const std::string& dir);

}  // namespace cangtou::poemsvc
