/*
 * Drives RespondSource against the Fixture verse index. For its own two paths it returns a Reply:
 * /source gives a GBK page that the program's ReadSourcePoem can parse, and /api/source gives
 * UTF-8 JSON. For any other path it returns nothing, which leaves the request to other routes. The
 * tests first find a known poem's number through PoemCredited, then compare both forms against the
 * same credit and lines. Each error condition carries one message sentence, shared by the JSON
 * message field and the page text.
 */
#include "service/server/source_routes.h"

#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <sstream>

#include "poem/poem_notes.h"
#include "service/core/tests/test_util.h"
#include "service/server/tests/fixture_poems.h"
#include "text/codec.h"

namespace cangtou::poemsvc {
namespace {

namespace pt = boost::property_tree;
using testing::Fixture;

constexpr std::string_view kHtml = "text/html; charset=GBK";
constexpr std::string_view kJson = "application/json; charset=utf-8";

pt::ptree Parse(const std::string& json) {
  std::istringstream in(json);
  pt::ptree tree;
  pt::read_json(in, tree);  // throws on anything that is not JSON
  return tree;
}

// When the poem is missing this records a failure and returns 0. A request for poem 0 gets 404, as
// the error rows show, so later tests fail without crashing.
std::uint32_t LingJun() {
  const auto poem = testing::PoemCredited(Fixture(), "黄滔", "灵均");
  if (!poem) ADD_FAILURE() << "no 灵均 in the fixture";
  return poem.value_or(0);
}

// The lines carry no punctuation, both as ReadSourcePoem returns them from the page and as the
// JSON lists them.
const std::vector<std::string> kLingJun = {"莫问灵均昔日游", "江蓠春尽岸枫秋", "至今此事何人雪",
                                           "月照楚山湘水流"};

// The page is what the program's 全诗 reads: its own parsing finds the
// credit and every line.
TEST(RespondSource, ThePageIsWhatTheProgramReads) {
  const std::string target = "/source?poem=" + std::to_string(LingJun());
  // The HEAD reply is parsed the same way, so its body is filled as well.
  for (const char* method : {"GET", "HEAD"}) {
    SCOPED_TRACE(method);
    const auto r = RespondSource(method, target, Fixture());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->contentType, kHtml);
    const SourcePoem poem = ReadSourcePoem(Text(r->body));
    ASSERT_TRUE(poem.credit);
    EXPECT_EQ(GbkToUtf8String(CreditText(*poem.credit)), "黄滔〔唐〕《灵均》");
    std::vector<std::string> lines;
    for (const Text& line : poem.lines) lines.push_back(GbkToUtf8String(line));
    EXPECT_EQ(lines, kLingJun);
  }
}

TEST(RespondSource, TheJsonCarriesTheCreditAndTheLines) {
  const std::uint32_t number = LingJun();
  const auto r = RespondSource("GET", "/api/source?poem=" + std::to_string(number), Fixture());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->contentType, kJson);
  const pt::ptree tree = Parse(r->body);
  EXPECT_EQ(tree.get<std::uint32_t>("poem"), number);
  EXPECT_EQ(tree.get<std::string>("author"), "黄滔");
  EXPECT_EQ(tree.get<std::string>("dynasty"), "唐");
  EXPECT_EQ(tree.get<std::string>("title"), "灵均");
  std::vector<std::string> lines;
  for (const auto& [key, line] : tree.get_child("lines")) lines.push_back(line.data());
  EXPECT_EQ(lines, kLingJun);
}

TEST(RespondSource, WhatItCannotAnswerIsSaidPlainly) {
  // Poems are numbered 1 to poemCount(), so count + 1 is the first number that does not exist.
  const std::string past = std::to_string(Fixture().poemCount() + 1);
  const struct {
    std::string query;
    int status;
    const char* code;     // of the JSON
    const char* message;  // the same sentence on the page
  } rows[] = {
      {"", 400, "missing-poem", "缺少参数 poem。"},
      {"x=1", 400, "missing-poem", "缺少参数 poem。"},
      {"poem=", 400, "bad-poem", "poem 须是正整数。"},
      {"poem=abc", 400, "bad-poem", "poem 须是正整数。"},
      {"poem=-1", 400, "bad-poem", "poem 须是正整数。"},
      {"poem=1.5", 400, "bad-poem", "poem 须是正整数。"},
      {"poem=%31", 400, "bad-poem", "poem 须是正整数。"},
      {"poem=99999999999999999999999", 400, "bad-poem", "poem 须是正整数。"},
      {"poem=" + past, 404, "no-poem", "没有这首诗。"},     // one past the last
      {"poem=0", 404, "no-poem", "没有这首诗。"},          // numbers start at 1
      {"poem=4294967296", 404, "no-poem", "没有这首诗。"},  // past 32 bits
      {"poem=18446744073709551615", 404, "no-poem", "没有这首诗。"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.query);
    const auto json = RespondSource("GET", "/api/source?" + row.query, Fixture());
    ASSERT_TRUE(json);
    EXPECT_EQ(json->status, row.status);
    EXPECT_EQ(json->contentType, kJson);
    const pt::ptree tree = Parse(json->body);
    EXPECT_EQ(tree.get<std::string>("error"), row.code);
    EXPECT_EQ(tree.get<std::string>("message"), row.message);

    const auto page = RespondSource("GET", "/source?" + row.query, Fixture());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, row.status);
    EXPECT_EQ(page->contentType, kHtml);
    EXPECT_NE(GbkToUtf8String(Text(page->body)).find(row.message), std::string::npos);
    // An error page must contain the message and no poem lines.
    EXPECT_TRUE(ReadSourcePoem(Text(page->body)).lines.empty());
  }
}

TEST(RespondSource, AnswersOnlyItsOwnPathsAndMethods) {
  const std::string good = "poem=" + std::to_string(LingJun());
  // Near misses of the two paths, and other routes' paths, return no reply at all.
  for (const char* target : {"/", "/fasong.php?w=1", "/api/poem?name=x", "/sources?poem=1",
                             "/source/x?poem=1", "/api/sourc", "/metrics"}) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(RespondSource("GET", target, Fixture()));
  }
  // A proxy's absolute form reaches the same route.
  const auto proxied = RespondSource("GET", "http://example.org/source?" + good, Fixture());
  ASSERT_TRUE(proxied);
  EXPECT_EQ(proxied->status, 200);

  // POST to either path gets 405 with GET, HEAD allowed. The content type follows the path: JSON
  // for /api, HTML otherwise.
  for (const char* path : {"/source?", "/api/source?"}) {
    SCOPED_TRACE(path);
    const auto r = RespondSource("POST", path + good, Fixture());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 405);
    EXPECT_EQ(r->allow, "GET, HEAD");
    EXPECT_EQ(r->contentType, std::string_view(path).starts_with("/api") ? kJson : kHtml);
  }
}

}  // namespace
}  // namespace cangtou::poemsvc
