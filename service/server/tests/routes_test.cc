/*
 * Drives Respond, which takes a method, a target and a Composer and returns a Reply with status,
 * content type, Allow value and body. The fasong.php route answers with GBK HTML that CutLinesUtf8
 * splits into the lines the program would read. /api/poem answers with UTF-8 JSON. The Recorder's
 * composer stores the PoemRequest that Respond builds, so the tests can check how each query maps
 * to a name, line length, placement, rhyme, seed and theme. An empty record shows that the request
 * never reached the composer.
 */
#include "service/server/routes.h"

#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <sstream>
#include <stdexcept>

#include "service/server/tests/fake_composer.h"
#include "service/server/tests/page_cut.h"
#include "service/server/unicode.h"
#include "text/codec.h"

namespace cangtou::poemsvc {
namespace {

using testing::CutLinesUtf8;
using testing::FakePoem;
using Lines = std::vector<std::string>;

// Every page answer carries the first type, error pages included. Every API answer carries the
// second, error bodies included.
constexpr std::string_view kHtml = "text/html; charset=GBK";
constexpr std::string_view kJson = "application/json; charset=utf-8";

// Remembers the last request the route passed on.
struct Recorder {
  // Stays empty unless Respond calls the composer. The error tests rely on this to show that a
  // rejected request composed nothing.
  std::optional<PoemRequest> last;
  Composer composer() {
    // The lambda captures this, so the Recorder must outlive every call made through the returned
    // composer.
    return [this](const PoemRequest& r) {
      last = r;
      return FakePoem(r);
    };
  }
};

TEST(Respond, TheProgramsRequestGetsAPoemPage) {
  Recorder rec;
  // The name arrives as %uXXXX escapes followed by an escaped blank. The recorded name below is
  // 张三, so the trailing %20 never reaches the composer.
  const Reply r =
      Respond("GET", "/fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3", rec.composer());
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.contentType, kHtml);
  // A two-character name still yields four lines. 张 and 三 stand at the heads of the first two
  // lines.
  EXPECT_EQ(CutLinesUtf8(r.body), (Lines{"张风明月照江山，", "三风明月照江山。", "春风明月照江山，",
                                         "春风明月照江山。"}));
  ASSERT_TRUE(rec.last);
  EXPECT_EQ(rec.last->name, U"张三");
  EXPECT_EQ(rec.last->lineLength, 7);
  EXPECT_EQ(rec.last->placement, Placement::kHead);
  EXPECT_EQ(rec.last->rhyme, RhymeScheme::kQuatrain);
  EXPECT_TRUE(rec.last->seed);  // drawn, for the JSON link; a fresh one every time
  // The same target asked twice records two different seeds.
  const auto first = rec.last->seed;
  Respond("GET", "/fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3", rec.composer());
  EXPECT_NE(rec.last->seed, first);
}

// The page's JSON link (同一首诗的 JSON) dropped the seed and gave another
// poem: asked in turn, it now passes the composer the very same request.
TEST(Respond, ThePagesJsonLinkAsksForTheSamePoem) {
  // The second target already carries seed=77 and a theme, in UTF-8 escapes. The link must keep
  // both rather than draw a new seed.
  for (const char* target :
       {"/fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3",
        "/fasong.php?w=%E6%9D%8E&num=5&type=3&yayuntype=1&seed=77&theme=%E7%A7%8B"}) {
    SCOPED_TRACE(target);
    Recorder page, api;
    const Reply r = Respond("GET", target, page.composer());
    ASSERT_EQ(r.status, 200);
    const std::size_t start = r.body.find("href=\"/api/poem?");
    ASSERT_NE(start, std::string::npos);
    // start + 6 skips the six characters href=" so the link begins at /api/poem?. It ends just
    // before the closing quote. For href="/api/poem?name=x", link becomes /api/poem?name=x.
    std::string link = r.body.substr(start + 6, r.body.find('"', start + 6) - start - 6);
    // The page writes each & as &amp;. The loop restores every one, so Respond gets a plain query
    // string.
    for (std::size_t at; (at = link.find("&amp;")) != std::string::npos;) link.replace(at, 5, "&");
    const Reply json = Respond("GET", link, api.composer());
    EXPECT_EQ(json.status, 200) << link;
    ASSERT_TRUE(page.last && api.last);
    EXPECT_EQ(api.last->name, page.last->name);
    EXPECT_EQ(api.last->lineLength, page.last->lineLength);
    EXPECT_EQ(api.last->placement, page.last->placement);
    EXPECT_EQ(api.last->rhyme, page.last->rhyme);
    EXPECT_EQ(api.last->theme, page.last->theme);
    ASSERT_TRUE(page.last->seed);
    EXPECT_EQ(api.last->seed, page.last->seed);
  }
}

TEST(Respond, PassesEveryParameterOn) {
  const struct {
    const char* target;
    int length;
    Placement placement;
    RhymeScheme rhyme;
    std::optional<std::uint64_t> seed;
    // Defaults to empty, so rows without a theme expect none.
    std::u32string theme = U"";
  } rows[] = {
      {"/fasong.php?w=%D5%C5&num=5&type=2&yayuntype=1",
       5,
       Placement::kTail,
       RhymeScheme::kNone,
       {}},
      {"/fasong.php?yayuntype=2&type=3&num=7&w=%E5%BC%A0&seed=42", 7, Placement::kMiddle,
       RhymeScheme::kEven, 42},
      {"/api/poem?name=%E5%BC%A0", 7, Placement::kHead, RhymeScheme::kQuatrain, {}},
      {"/api/poem?name=%u5F20&num=5&type=middle&rhyme=none&seed=9", 5, Placement::kMiddle,
       RhymeScheme::kNone, 9},
      {"/api/poem?name=%u5F20&type=2&rhyme=2", 7, Placement::kTail, RhymeScheme::kEven, {}},
      // A theme: its Han characters, at most eight, in any of the escapes.
      {"/fasong.php?w=%D5%C5&num=7&type=1&yayuntype=3&theme=%C7%EF%D4%C2",
       7,
       Placement::kHead,
       RhymeScheme::kQuatrain,
       {},
       U"秋月"},
      {"/api/poem?name=%u5F20&theme=%E9%80%81+%E5%88%AB%21",
       7,
       Placement::kHead,
       RhymeScheme::kQuatrain,
       {},
       U"送别"},
      {"/api/poem?name=%u5F20&theme=%u6625%u590F%u79CB%u51AC%u6625%u590F%u79CB%u51AC%u96EA",
       7,
       Placement::kHead,
       RhymeScheme::kQuatrain,
       {},
       U"春夏秋冬春夏秋冬"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    Recorder rec;
    EXPECT_EQ(Respond("GET", row.target, rec.composer()).status, 200);
    ASSERT_TRUE(rec.last);
    EXPECT_EQ(rec.last->name, U"张");
    EXPECT_EQ(rec.last->lineLength, row.length);
    EXPECT_EQ(rec.last->placement, row.placement);
    EXPECT_EQ(rec.last->rhyme, row.rhyme);
    if (row.seed)
      EXPECT_EQ(rec.last->seed, row.seed);
    else  // a page draws one for its JSON link; the JSON leaves it to the composer
      EXPECT_EQ(rec.last->seed.has_value(), std::string_view(row.target).starts_with("/fasong"));
    EXPECT_EQ(rec.last->theme, row.theme);
  }
}

// Every unusual request gets a page the program shows as one line; none
// reaches the composer.
TEST(Respond, UnusualNamesAndBadParametersGetOneLine) {
  // q supplies the other three parameters, so each w row tests only the name. sixteen holds 张
  // sixteen times, and seventeen adds 三 to it.
  const std::string q = "&num=7&type=1&yayuntype=3";
  std::string seventeen, sixteen;
  for (int i = 0; i < 16; ++i) sixteen += "%u5F20";
  seventeen = sixteen + "%u4E09";
  const struct {
    std::string target;
    int status;
    std::string line;
  } rows[] = {
      {"/fasong.php?w=Li%20Na%20" + q, 200, "请输入中文名字。"},
      {"/fasong.php?w=%20" + q, 200, "请输入中文名字。"},
      {"/fasong.php?w=" + seventeen + "%20" + q, 200, "名字请不超过十六个字。"},
      {"/fasong.php?num=7&type=1&yayuntype=3", 400, "缺少参数 w。"},
      {"/fasong.php?w=%u5F20&type=1&yayuntype=3", 400, "缺少参数 num。"},
      {"/fasong.php?w=%u5F20&num=7&yayuntype=3", 400, "缺少参数 type。"},
      {"/fasong.php?w=%u5F20&num=7&type=1", 400, "缺少参数 yayuntype。"},
      {"/fasong.php?w=%u5F20&num=6&type=1&yayuntype=3", 400, "num 只能是 5 或 7。"},
      {"/fasong.php?w=%u5F20&num=7&type=4&yayuntype=3", 400, "type 只能是 1、2 或 3。"},
      {"/fasong.php?w=%u5F20&num=7&type=head&yayuntype=3", 400, "type 只能是 1、2 或 3。"},
      {"/fasong.php?w=%u5F20&num=7&type=1&yayuntype=0", 400, "yayuntype 只能是 1、2 或 3。"},
      {"/fasong.php?w=%u5F2" + q, 400, "名字的编码有误。"},
      {"/fasong.php?w=%u5F20" + q + "&seed=-1", 400, "seed 须是非负整数。"},
      {"/fasong.php", 400, "缺少参数 w。"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    Recorder rec;
    const Reply r = Respond("GET", row.target, rec.composer());
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.contentType, kHtml);
    EXPECT_EQ(CutLinesUtf8(r.body), Lines{row.line});
    EXPECT_FALSE(rec.last);
  }
  Recorder rec;
  // Sixteen characters is the longest accepted name, and it gives a sixteen-line page.
  EXPECT_EQ(
      CutLinesUtf8(Respond("GET", "/fasong.php?w=" + sixteen + q, rec.composer()).body).size(),
      16u);
}

TEST(Respond, ApiAnswersJson) {
  Recorder rec;
  const Reply r = Respond("GET", "/api/poem?name=%E5%BC%A0%E4%B8%89&seed=1", rec.composer());
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.contentType, kJson);
  std::istringstream in(r.body);
  boost::property_tree::ptree tree;
  // The body must be valid JSON. Its name field holds the decoded name in UTF-8, and lines holds
  // four entries for 张三.
  ASSERT_NO_THROW(boost::property_tree::read_json(in, tree));
  EXPECT_EQ(tree.get<std::string>("name"), "张三");
  EXPECT_EQ(tree.get_child("lines").size(), 4u);
}

// Each API failure answers 400 with a JSON body whose error field holds a fixed code for that
// failure.
TEST(Respond, ApiErrorsAreJsonWithACode) {
  const struct {
    const char* target;
    const char* code;
  } rows[] = {
      {"/api/poem", "missing-name"},
      {"/api/poem?name=Li+Na", "no-han"},
      {"/api/poem?name=%u5F20&num=6", "bad-num"},
      {"/api/poem?name=%u5F20&type=side", "bad-type"},
      {"/api/poem?name=%u5F20&rhyme=4", "bad-rhyme"},
      {"/api/poem?name=%u5F20&seed=x", "bad-seed"},
      {"/api/poem?name=%ZZ", "bad-escape"},
      {"/api/poem?name=%u5F20&theme=%Z1", "bad-theme"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    Recorder rec;
    const Reply r = Respond("GET", row.target, rec.composer());
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.contentType, kJson);
    std::istringstream in(r.body);
    boost::property_tree::ptree tree;
    ASSERT_NO_THROW(boost::property_tree::read_json(in, tree));
    EXPECT_EQ(tree.get<std::string>("error"), row.code);
  }
}

TEST(Respond, PathsAndMethods) {
  // One Recorder serves every row; only status, Allow and body are checked here.
  Recorder rec;
  const struct {
    const char* method;
    const char* target;
    int status;
  } rows[] = {
      {"GET", "/", 200},
      {"HEAD", "/", 200},
      {"HEAD", "/fasong.php?w=%u5F20&num=7&type=1&yayuntype=3", 200},
      {"GET", "/?w=x", 200},
      {"GET", "/index.html", 404},
      {"GET", "/fasong.php/x", 404},
      {"GET", "/../etc/passwd", 404},
      {"POST", "/nowhere", 404},
      {"POST", "/fasong.php?w=%u5F20&num=7&type=1&yayuntype=3", 405},
      {"DELETE", "/", 405},
      {"PUT", "/api/poem", 405},
      {"GET", "http://127.0.0.1:8765/fasong.php?w=%u5F20&num=7&type=1&yayuntype=3", 200},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.method) + " " + row.target);
    const Reply r = Respond(row.method, row.target, rec.composer());
    EXPECT_EQ(r.status, row.status);
    // Only a known path with a method other than GET or HEAD gets 405 with an Allow value. An
    // unknown path gets 404 whatever the method, as the POST to /nowhere shows.
    EXPECT_EQ(r.allow, row.status == 405 ? "GET, HEAD" : "");
    EXPECT_FALSE(r.body.empty());
  }
}

// The poem page links back to the form with its own query: the form comes
// back filled in; anything short of a whole request gives the empty form.
TEST(Respond, TheFormIsFilledInFromAWholePageQuery) {
  // A complete query fills the form with the decoded name from either escape form. Any gap or
  // fault yields the empty form, which the autofocus check identifies.
  const struct {
    const char* target;
    const char* has;
  } rows[] = {
      {"/?w=%E5%BC%A0%E4%B8%89&num=5&type=2&yayuntype=1", "value=\"张三\""},
      {"/?w=%u5F20&num=7&type=3&yayuntype=2", "value=\"张\""},
      {"/?w=%E5%BC%A0", "autofocus"},                     // options missing
      {"/?w=Li&num=7&type=1&yayuntype=3", "autofocus"},   // no Han character
      {"/?w=%G1&num=7&type=1&yayuntype=3", "autofocus"},  // a bad escape
      {"/", "autofocus"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    // FakePoem is passed directly as the Composer, since these rows need no record.
    const Reply r = Respond("GET", row.target, FakePoem);
    EXPECT_EQ(r.status, 200);
    // The body is GBK, so it is converted to UTF-8 before searching it for the UTF-8 literals.
    const std::string page = GbkToUtf8String(Text(r.body));
    EXPECT_NE(page.find(row.has), std::string::npos);
  }
}

TEST(Respond, AComposerFailureIsA500NotACrash) {
  // The composer always throws. Respond must turn this into a 500 on both the page route and the
  // API route.
  const Composer broken = [](const PoemRequest&) -> Poem {
    throw std::runtime_error("index gone");
  };
  EXPECT_EQ(Respond("GET", "/fasong.php?w=%u5F20&num=7&type=1&yayuntype=3", broken).status, 500);
  EXPECT_EQ(Respond("GET", "/api/poem?name=%u5F20", broken).status, 500);
}

}  // namespace
}  // namespace cangtou::poemsvc
