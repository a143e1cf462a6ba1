/*
 * Tests how the poem request is built and sent. PoemRequestUrl escapes the name and appends the
 * query. PoemRequestHeaderText lists the fixed headers. FetchPoemPage sends a GET and returns the
 * body. Fetches go to one LoopbackServer, started by a global gtest environment for the whole
 * program. The server records each request, so tests can check the method, target, headers and
 * their order. The fixture clears the records and resets the response before each test, so no test
 * sees another's requests.
 */
#include "poem/poem_request.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testsupport/server_environment.h"
#include "text/codec.h"

namespace cangtou {
namespace {

using testing::LoopbackServer;
using testing::RecordedRequest;

// One poem service stand-in for the whole test program.
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new testing::PoemServerEnvironment);
// Valid only between the environment's SetUp and TearDown, which wrap every test in the program.
LoopbackServer& Server() { return testing::PoemServerEnvironment::Server(); }

// Each expectation below replaces the Host value with the host actually in use, so "HOST" is never
// compared.
const std::vector<std::pair<std::string, std::string>> kSevenHeaders = {
    {"Accept", "*/*"},
    {"Content-Type", "application/x-www-form-urlencoded"},
    {"Accept-Language", "zh-Hans-CN,zh-Hans;q=0.5"},
    {"User-Agent", "Mozilla/5.0 (Windows NT 10.0; WOW64; Trident/7.0; rv:11.0) like Gecko"},
    {"Host", "HOST"},
    {"Connection", "Keep-Alive"},
    {"Cache-Control", "no-cache"},
};

TEST(PoemRequestUrl, EscapesTheNameAndAppendsTheFixedQuery) {
  struct Case {
    Text name;
    Text host;
    const char* expected;
  };
  // A %20 always follows the escaped name, so an empty name still sends "w=%20". The host is
  // inserted verbatim, port included. Non-ASCII characters become %uXXXX, and the apostrophe and
  // backslash take two hex digits.
  const Case cases[] = {
      {"", "poems.example", "http://poems.example/fasong.php?w=%20&num=7&type=1&yayuntype=3"},
      {"Li Na", "poems.example",
       "http://poems.example/fasong.php?w=Li%20Na%20&num=7&type=1&yayuntype=3"},
      {"张三"_gbk, "127.0.0.1:8765",
       "http://127.0.0.1:8765/fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3"},
      {"O'Brien", "h", "http://h/fasong.php?w=O%27Brien%20&num=7&type=1&yayuntype=3"},
      {"a\\n", "h", "http://h/fasong.php?w=a%5Cn%20&num=7&type=1&yayuntype=3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(GbkToUtf8String(c.name));
    EXPECT_EQ(PoemRequestUrl(c.name, c.host), Text(c.expected));
  }
}

TEST(PoemRequestUrl, CarriesTheChoicesThePersonMade) {
  struct Case {
    PoemChoices choices;
    const char* query;
  };
  // Default choices reproduce the fixed query exactly. rhyme is sent as yayuntype. The theme is
  // appended only when non-empty, escaped like the name; for example, "秋 月&" becomes
  // %u79CB%20%u6708%26.
  const Case cases[] = {
      {{}, "&num=7&type=1&yayuntype=3"},  // untouched: the program's own request
      {{.num = 5, .type = 1, .rhyme = 3, .theme = {}}, "&num=5&type=1&yayuntype=3"},
      {{.num = 7, .type = 2, .rhyme = 1, .theme = {}}, "&num=7&type=2&yayuntype=1"},
      {{.num = 5, .type = 3, .rhyme = 2, .theme = "春"_gbk},
       "&num=5&type=3&yayuntype=2&theme=%u6625"},
      {{.num = 7, .type = 1, .rhyme = 3, .theme = "秋 月&"_gbk},
       "&num=7&type=1&yayuntype=3&theme=%u79CB%20%u6708%26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(PoemRequestUrl("张三"_gbk, "h", c.choices),
              "http://h/fasong.php?w=%u5F20%u4E09%20" + Text(c.query));
  }
}

TEST(PoemRequestHeaderText, ListsTheSevenHeadersInOrderWithTheHostAsGiven) {
  for (const char* host : {"poems.example", "127.0.0.1:8765"}) {
    SCOPED_TRACE(host);
    std::string expected;
    // Lines are joined by CR LF, with none after the last line.
    for (const auto& [name, value] : kSevenHeaders) {
      if (!expected.empty()) expected += "\r\n";
      expected += name + ": " + (name == "Host" ? std::string(host) : value);
    }
    EXPECT_EQ(PoemRequestHeaderText(host), Text(expected));
  }
}

class FetchPoemPageTest : public ::testing::Test {
 protected:
  // Resets both the recorded requests and the scripted response, because the server outlives each
  // test.
  void SetUp() override {
    Server().ClearRequests();
    Server().SetResponse(200, "");
  }
  RecordedRequest OnlyRequest() {
    const auto requests = Server().Requests();
    EXPECT_EQ(requests.size(), 1u);
    // Returns an empty record when nothing arrived, so the later checks fail instead of reading
    // past an empty vector.
    return requests.empty() ? RecordedRequest{} : requests.front();
  }
};

TEST_F(FetchPoemPageTest, SendsOneGetWithTheSevenHeadersAnEmptyCookieAndTheReferer) {
  // The body is GBK bytes. The round trip through UTF-8 only builds the expected Text.
  const std::string page = GbkToUtf8String("<div class='commetcontentNew'>张灯，</div></li>"_gbk);
  Server().SetResponse(200, Utf8ToGbk(page).str());

  EXPECT_EQ(FetchPoemPage("张三"_gbk, Server().Host()), Utf8ToGbk(page));

  const RecordedRequest request = OnlyRequest();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3");
  // Each of the seven exactly once (no default doubled), in the list's order.
  const std::vector<std::string> names = request.HeaderNames();
  std::size_t previous = 0;
  for (const auto& [name, value] : kSevenHeaders) {
    SCOPED_TRACE(name);
    const std::string expected = name == "Host" ? Server().Host().str() : value;
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1);
    EXPECT_EQ(request.Header(name), expected);
    const auto at =
        static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    if (name != "Host") {  // a client may put Host first on the wire
      EXPECT_GE(at, previous);
      previous = at;
    }
  }
  // The Cookie header must be present with an empty value. The Referer repeats the request URL
  // itself.
  EXPECT_TRUE(request.HasHeader("Cookie"));
  EXPECT_EQ(request.Header("Cookie"), "");
  EXPECT_EQ(request.Header("Referer"), PoemRequestUrl("张三"_gbk, Server().Host()).str());
  EXPECT_EQ(request.body, "");
}

TEST_F(FetchPoemPageTest, AnErrorStatusBodyIsThePageAndAZeroByteEndsIt) {
  // The length 9 keeps the bytes after the zero byte. The status 500 does not stop the body from
  // being returned, but everything from the zero byte on is dropped.
  Server().SetResponse(500, std::string("oops\0tail", 9));
  EXPECT_EQ(FetchPoemPage("x", Server().Host()), Text("oops"));
}

// The window shows no poem in every case below but the last; standard error
// says whether the service could not be reached or sent no poem.
TEST_F(FetchPoemPageTest, NoServiceAndNoPoemAreToldApartOnStandardError) {
  // A port that was just free: the connection is refused at once.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size), 0);
  close(probe);
  const Text closed("127.0.0.1:" + std::to_string(ntohs(address.sin_port)));

  const std::string poem = "<div class='commetcontentNew'>x</div></li>";
  struct Row {
    const char* label;
    bool reachable;
    std::string body;
    Text page;
    const char* logged;  // "" for nothing
  };
  // Each row lists the page expected and a piece of text stderr must contain. An unreachable
  // service gives an empty page. A page without a poem is returned unchanged, but logged. One byte
  // over kMaxPoemPageBytes gives an empty page. A body of exactly the cap, ending in a poem
  // element, passes silently.
  const Row rows[] = {
      {"unreachable", false, "", "", "no poem service at"},
      {"a page without the poem", true, "<html>busy</html>", "<html>busy</html>", "sent no poem"},
      {"a body over the cap", true, std::string(kMaxPoemPageBytes + 1, 'a'), "", "too large"},
      {"a body of the cap", true, std::string(kMaxPoemPageBytes - poem.size(), 'a') + poem,
       Text(std::string(kMaxPoemPageBytes - poem.size(), 'a') + poem), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Server().SetResponse(200, row.body);
    ::testing::internal::CaptureStderr();
    const Text page = FetchPoemPage("x", row.reachable ? Server().Host() : closed);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Comparing with == inside EXPECT_TRUE keeps a mismatch from printing two cap-sized texts.
    EXPECT_TRUE(page == row.page);
    // An empty logged text means stderr must stay empty.
    if (*row.logged == '\0') {
      EXPECT_EQ(log, "");
    } else {
      EXPECT_NE(log.find(row.logged), std::string::npos) << log;
    }
  }
}

}  // namespace
}  // namespace cangtou
