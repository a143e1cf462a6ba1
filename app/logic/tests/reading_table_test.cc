#include "app/logic/reading_table.h"

#include <gtest/gtest.h>

#include "text/codec.h"

namespace cangtou {
namespace {

const ReadingTable kTable = ReadingTable::Parse("看\tkàn\n花\thuā\r\n张\tzhāng\nbad line\n空\t\n");

std::vector<std::string> Utf8(const std::vector<Text>& texts) {
  std::vector<std::string> out;
  for (const Text& t : texts) out.push_back(GbkToUtf8String(t));
  return out;
}

TEST(ReadingTable, ParsesOneCharacterAndReadingPerLine) {
  EXPECT_EQ(kTable.size(), 3u);
  EXPECT_EQ(kTable.Of("看"_gbk.view()), "kàn"_gbk);
  EXPECT_EQ(kTable.Of("花"_gbk.view()), "huā"_gbk);  // CR LF too
  EXPECT_EQ(kTable.Of("空"_gbk.view()), Text());     // an empty reading is skipped
}

TEST(ReadingTable, OneReadingPerCharacterTheGivenOnesFirst) {
  struct Case {
    const char* text;
    std::vector<Text> given;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"看花", {}, {"kàn", "huā"}},
      {"看花", {"kān"_gbk}, {"kān", "huā"}},
      {"看花", {"", "huá"_gbk}, {"kàn", "huá"}},
      {"姓名：张|", {}, {"", "", "", "zhāng", ""}},  // unknown, punctuation, the bar
      {"A张B", {}, {"", "zhāng", ""}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Utf8(kTable.ReadingsOf(Utf8ToGbk(c.text), c.given)), c.expected);
  }
}

TEST(ReadingTable, ReadsNoMoreThanALabelCouldShow) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "看";
  EXPECT_EQ(kTable.ReadingsOf(Utf8ToGbk(text)).size(), kMostReadCharacters);
}

TEST(Characters, SplitsGbkAndGb18030Characters) {
  const Text text = Utf8ToGbk("a张，𠀀");  // one, two, two and four bytes
  std::vector<std::size_t> sizes;
  for (std::string_view c : Characters(text)) sizes.push_back(c.size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2, 2, 4}));
  // A lone first byte at the end (a typing step) stands alone.
  EXPECT_EQ(Characters(Text(std::string("a\xD5"))).size(), 2u);
}

}  // namespace
}  // namespace cangtou
