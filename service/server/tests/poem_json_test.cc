#include "service/server/poem_json.h"

#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <sstream>

namespace cangtou::poemsvc {
namespace {

namespace pt = boost::property_tree;

pt::ptree Parse(const std::string& json) {
  std::istringstream in(json);
  pt::ptree tree;
  pt::read_json(in, tree);  // throws on anything that is not JSON
  return tree;
}

TEST(PoemJson, CarriesLinesHighlightsAndCredits) {
  PoemRequest request{U"张", 5, Placement::kTail, RhymeScheme::kEven, 7};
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
