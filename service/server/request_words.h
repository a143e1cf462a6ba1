// The words of a poem request, shared by the routes and cangtou-cli so that
// both accept the same values and say the same things.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cangtou::poemsvc {

// Values 1, 2 and 3 of Placement and RhymeScheme, in that order.
inline constexpr std::string_view kPlacementWords[] = {"head", "tail", "middle"};
inline constexpr std::string_view kRhymeWords[] = {"none", "even", "quatrain"};

// The longest name that gets a poem; longer ones get a polite line instead.
inline constexpr std::size_t kMaxNameCharacters = 16;
inline constexpr std::string_view kAskForChineseName = "请输入中文名字。";
inline constexpr std::string_view kNameTooLong = "名字请不超过十六个字。";

// The 1-based place of value among words; nullopt when it is none of them.
// WordNumber("tail", kPlacementWords) gives 2.
[[nodiscard]] std::optional<int> WordNumber(std::string_view value,
                                            std::span<const std::string_view> words);

// The words joined by separator, the last two by last:
// JoinWords(kPlacementWords, ", ", " or ") gives "head, tail or middle".
[[nodiscard]] std::string JoinWords(std::span<const std::string_view> words,
                                    std::string_view separator, std::string_view last);

}  // namespace cangtou::poemsvc
