/*
 * Checks that PoemToJson, JsonString and ErrorJson produce text a standard JSON parser accepts,
 * carrying the fields a client reads. Each test builds a request or poem by hand, serializes it,
 * parses it back with Boost.PropertyTree and reads fields by name. Where the parsed tree cannot
 * tell a JSON null from a string or a number, the test searches the raw text for the exact
 * spelling instead.
 */
#include "service/server/poem_json.h"

#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <sstream>

namespace cangtou::poemsvc {
namespace {

namespace pt = boost::property_tree;

// read_json throws on malformed input, so a bad serialization fails the test with an exception
// instead of a quiet mismatch; EXPECT_NO_THROW further down relies on this.
pt::ptree Parse(const std::string& json) {
  std::istringstream in(json);
  pt::ptree tree;
  pt::read_json(in, tree);  // throws on anything that is not JSON
  return tree;
}

TEST(PoemJson, CarriesLinesHighlightsAndCredits) {
  // The name, count, placement and rhyme come back as top-level fields, with kTail and kEven
  // spelled "tail" and "even".
  PoemRequest request{U"张", 5, Placement::kTail, RhymeScheme::kEven, 7};
  // The first title holds quotes to exercise escaping; the second line's highlight of -1 must come
  // out as null.
  Poem poem{{{U"江东去张翰", 4, "李白", "唐", "送\"张\"舍人", false},
             {U"明月松间照", -1, "王维", "唐", "山居秋暝", true}},
            "十七尤"};
  const std::string json = PoemToJson(request, poem);
  const pt::ptree tree = Parse(json);
  EXPECT_EQ(tree.get<std::string>("name"), "张");
  EXPECT_EQ(tree.get<int>("num"), 5);
  EXPECT_EQ(tree.get<std::string>("type"), "tail");
  EXPECT_EQ(tree.get<std::string>("rhyme"), "even");
  EXPECT_EQ(tree.get<std::string>("rhymeGroup"), "十七尤");
  std::vector<pt::ptree> lines;
  // PropertyTree stores a JSON array as children with empty keys, so iterating collects the lines
  // in their order.
  for (const auto& [key, line] : tree.get_child("lines")) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].get<std::string>("text"), "江东去张翰");
  EXPECT_EQ(lines[0].get<int>("highlight"), 4);
  EXPECT_EQ(lines[0].get<std::string>("title"), "送\"张\"舍人");
  EXPECT_EQ(lines[0].get<bool>("adapted"), false);
  EXPECT_EQ(lines[1].get<bool>("adapted"), true);
  EXPECT_EQ(lines[1].get<std::string>("author"), "王维");
  // A completing line has no highlight: null, not a position.
  EXPECT_NE(json.find("\"highlight\":null"), std::string::npos);
}

// A poem of four lines, 2-4 one run of poem 812 (its lines 5-7), the first
// line from an unknown poem.
TEST(PoemJson, MarksTheRunsAndEachLinesPoem) {
  Poem poem;
  for (const char32_t* text : {U"甲子春", U"乙丑夏", U"丙寅秋", U"丁卯冬"})
    poem.lines.push_back({.text = text,
                          .highlight = 0,
                          .author = "王维",
                          .dynasty = "唐",
                          .title = "山居秋暝",
                          .poem = 812,
                          .run = 0});
  // A poem and run of -1 mark a line from no known poem; both must serialize as null.
  poem.lines[0].poem = -1;
  poem.lines[0].run = -1;
  poem.runs = {{.first = 1,
                .count = 3,
                .from = 5,
                .poem = 812,
                .author = "王维",
                .dynasty = "唐",
                .title = "山居\"秋暝\""}};
  const std::string json = PoemToJson({.name = U"甲乙丙丁"}, poem);
  const pt::ptree tree = Parse(json);
  std::vector<pt::ptree> lines;
  for (const auto& [key, line] : tree.get_child("lines")) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  // PropertyTree reads a JSON null back as the string "null", so these checks alone would also
  // pass for a quoted "null"; the raw search below settles which it is.
  EXPECT_EQ(lines[0].get<std::string>("poem"), "null");
  EXPECT_EQ(lines[0].get<std::string>("run"), "null");
  for (std::size_t i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].get<long long>("poem"), 812);
    EXPECT_EQ(lines[i].get<int>("run"), 0);
  }
  EXPECT_NE(json.find("{\"text\":\"甲子春\",\"highlight\":0,\"author\":\"王维\",\"dynasty\":\"唐\","
                      "\"title\":\"山居秋暝\",\"adapted\":false,\"poem\":null,\"run\":null}"),
            std::string::npos)
      << json;  // null, not -1 or a string

  std::vector<pt::ptree> runs;
  for (const auto& [key, run] : tree.get_child("runs")) runs.push_back(run);
  ASSERT_EQ(runs.size(), 1u);
  std::vector<int> ends;
  for (const auto& [key, end] : runs[0].get_child("lines")) ends.push_back(end.get_value<int>());
  EXPECT_EQ(ends, (std::vector<int>{2, 4}));  // display lines, from 1, both included
  EXPECT_EQ(runs[0].get<std::string>("label"), "二至四句");
  EXPECT_EQ(runs[0].get<int>("from"), 5);
  EXPECT_EQ(runs[0].get<long long>("poem"), 812);
  EXPECT_EQ(runs[0].get<std::string>("author"), "王维");
  EXPECT_EQ(runs[0].get<std::string>("dynasty"), "唐");
  EXPECT_EQ(runs[0].get<std::string>("title"), "山居\"秋暝\"");  // whole and escaped

  // No runs: an empty list, so a client need not test for the key.
  poem.runs.clear();
  // The pattern also requires runs to be the last key of the object.
  EXPECT_NE(PoemToJson({.name = U"甲"}, poem).find(",\"runs\":[]}"), std::string::npos);
}

TEST(JsonString, EscapesWhatJsonRequires) {
  const struct {
    std::string in, out;
  } rows[] = {
      {"plain 张", "\"plain 张\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
      {std::string("x\x01y", 3), "\"x\\u0001y\""},
      {"bad \xD5\xC5", "\"bad \xEF\xBF\xBD\xEF\xBF\xBD\""},  // GBK bytes are no UTF-8
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(JsonString(row.in), row.out);
    // Embedding each result as an object member checks the parser accepts it as a whole JSON
    // string value.
    EXPECT_NO_THROW(Parse("{\"k\":" + JsonString(row.in) + "}"));
  }
}

TEST(ErrorJson, IsAnObjectWithCodeAndMessage) {
  const pt::ptree tree = Parse(ErrorJson("no-han", "请输入中文名字。"));
  EXPECT_EQ(tree.get<std::string>("error"), "no-han");
  EXPECT_EQ(tree.get<std::string>("message"), "请输入中文名字。");
}

}  // namespace
}  // namespace cangtou::poemsvc
