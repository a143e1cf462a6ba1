/*
 * Unit tests for ParseCorpusJson: they feed it literal JSON arrays of poem objects and check the
 * fields it fills in and the string escapes it decodes, and they check that each malformed input
 * fails with an error that names an offset.
 */
#include "service/core/corpus_json.h"

#include <gtest/gtest.h>

namespace cangtou::poemsvc {
namespace {

TEST(ParseCorpusJson, ReadsPoemsAndMarks) {
  auto poems = ParseCorpusJson(R"([
    {"author": "李白", "paragraphs": ["床前明月光，疑是地上霜。", "舉頭望明月，低頭思故鄉。"],
     "title": "靜夜思", "id": "a1", "tags": ["五言", {"x": [1, 2.5e3, true, null]}]},
    {"strains": ["平平平仄平"], "id": "a2"},
    {}
  ])");
  // The nested tags array holds numbers, true and null, and it must not make the whole input fail.
  ASSERT_TRUE(poems);
  ASSERT_EQ(poems->size(), 3u);
  EXPECT_EQ((*poems)[0].author, "李白");
  EXPECT_EQ((*poems)[0].title, "靜夜思");
  EXPECT_EQ((*poems)[0].id, "a1");
  ASSERT_EQ((*poems)[0].paragraphs.size(), 2u);
  EXPECT_EQ((*poems)[0].paragraphs[1], "舉頭望明月，低頭思故鄉。");
  // The second object has no paragraphs key, so its single strains line is expected to fill
  // paragraphs instead.
  ASSERT_EQ((*poems)[1].paragraphs.size(), 1u);
  EXPECT_EQ((*poems)[1].paragraphs[0], "平平平仄平");
  EXPECT_TRUE((*poems)[2].paragraphs.empty());
}

TEST(ParseCorpusJson, DecodesEscapes) {
  auto poems =
      ParseCorpusJson(R"([{"title": "a\"b\\c\/d\n\u5F20\ud840\udc0b\ud800x", "author": "\t"}])");
  ASSERT_TRUE(poems);
  EXPECT_EQ((*poems)[0].title, "a\"b\\c/d\n张\U0002000B\uFFFDx");
  EXPECT_EQ((*poems)[0].author, "\t");
  EXPECT_TRUE(ParseCorpusJson("[]")->empty());
}

TEST(ParseCorpusJson, RejectsMalformedInput) {
  const std::string rows[] = {
      "",
      "{}",
      "[",
      "[{]",
      R"([{"a" 1}])",
      R"([{"a":"x})",
      R"([{"a":"\q"}])",
      "[{}] x",
      "[{},]",
      R"([{"a":"\u12"}])",
      R"([{"a":[1,}])",
      // nesting deeper than any corpus file: refused, not a stack overflow
      "[{\"a\":" + std::string(10000, '[') + "}]",
  };
  for (const std::string& row : rows) {
    SCOPED_TRACE(row.substr(0, 40));
    const auto parsed = ParseCorpusJson(row);
    EXPECT_FALSE(parsed);
    // Every rejected row, including the 10000-deep nesting, must report an offset in its error.
    EXPECT_NE(parsed.error().find("offset"), std::string::npos) << parsed.error();
  }
}

}  // namespace
}  // namespace cangtou::poemsvc
