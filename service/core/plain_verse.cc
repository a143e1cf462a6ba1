#include "service/core/plain_verse.h"

#include <algorithm>
#include <array>

namespace cangtou::poemsvc {
namespace {

// 赞 as a eulogy, not the office 赞善 nor the place 赞皇.
bool Eulogy(std::string_view title) {
  constexpr std::string_view kMark = "赞";
  for (auto at = title.find(kMark); at != std::string_view::npos;
       at = title.find(kMark, at + kMark.size())) {
    const std::string_view after = title.substr(at + kMark.size());
    if (!after.starts_with("善") && !after.starts_with("皇")) return true;
  }
  return false;
}

}  // namespace

bool PlainVerse(std::string_view title) {
  // UTF-8, as the index keeps titles. 颂 alone: 偈颂, 颂古 and their kin.
  static constexpr std::array<std::string_view, 12> kMarks = {
      "偈", "颂", "金丹", "丹诀", "药名", "离合", "回文", "杂体", "禅人", "上堂", "示众", "语录"};
  return !Eulogy(title) && std::none_of(kMarks.begin(), kMarks.end(), [&](std::string_view m) {
    return title.find(m) != std::string_view::npos;
  });
}

}  // namespace cangtou::poemsvc
