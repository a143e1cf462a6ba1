// Titles of verse a general reader cannot follow, and titles that only
// look like them.
#include "service/core/plain_verse.h"

#include <gtest/gtest.h>

#include <string_view>

namespace cangtou::poemsvc {
namespace {

TEST(PlainVerse, ToldByTheTitle) {
  struct Case {
    std::string_view title;
    bool plain;
  };
  constexpr Case kCases[] = {
      {"山居秋暝", true},
      {"送元二使安西", true},
      {"偈颂一百零二首  其一一", false},
      {"颂古三十一首  其一六", false},
      {"达磨大师赞", false},
      {"禅人并化主写真求赞  其三二四", false},
      {"金丹诗诀  其六七", false},
      {"杂体诗 怀锡山药名离合二首 二", false},
      {"题织锦回文", false},
      {"送王赞善归京", true},   // an office
      {"过赞皇", true},         // a place
      {"赞善大夫像赞", false},  // an office, then a eulogy
      {"", true},
  };
  for (const Case& c : kCases) EXPECT_EQ(PlainVerse(c.title), c.plain) << c.title;
}

}  // namespace
}  // namespace cangtou::poemsvc
