#include "service/core/tools/quality.h"

#include <gtest/gtest.h>

#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

// 乾 is filed under 干, as the corpus simplifies it, yet has a GB2312 code
// of its own: counting it as odd put 乾坤 lines among the unreadable.
TEST(QualityInGb2312, JudgesTheCharacterNotTheFormItIsFiledUnder) {
  auto index = VerseIndex::Open(FIXTURE_INDEX);
  ASSERT_TRUE(index) << index.error();
  const struct {
    char32_t c;
    bool gb2312;
  } rows[] = {
      {U'山', true},          {U'乾', true}, {U'干', true}, {U'嬝', false},  // in GBK only
      {U'\U0002A658', false},                                                // outside GBK
  };
  for (const auto& r : rows)
    EXPECT_EQ(InGb2312(*index, r.c), r.gb2312) << static_cast<std::uint32_t>(r.c);
}

}  // namespace
}  // namespace cangtou::poemsvc
