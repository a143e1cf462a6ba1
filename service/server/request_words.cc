/*
 * Turns request words into 1-based numbers by linear search, and joins word lists into the
 * sentences that error messages show.
 */
#include "service/server/request_words.h"

namespace cangtou::poemsvc {

std::optional<int> WordNumber(std::string_view value, std::span<const std::string_view> words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (value == words[i]) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

std::string JoinWords(std::span<const std::string_view> words, std::string_view separator,
                      std::string_view last) {
  std::string joined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Only the final word is preceded by last, so a single word gets no separator and an empty
    // span gives an empty string.
    if (i > 0) joined += i + 1 == words.size() ? last : separator;
    joined += words[i];
  }
  return joined;
}

}  // namespace cangtou::poemsvc
