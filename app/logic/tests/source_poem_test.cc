/*
 * Tests fetching a poem's full source text from the poem service through a loopback HTTP server.
 * Pages are scripted per path with bodies converted to GBK, and the returned text is converted
 * back to UTF-8 for comparison. The found poem, a 404, a 500, a page without the poem and a closed
 * port each give their own text. The last test checks that OnShowSourcePoem only logs a waiting
 * line and starts a thread, and that the request is made only when that thread runs.
 */
#include "app/logic/source_poem.h"

#include <gtest/gtest.h>

#include "app/logic/tests/fake_services.h"
#include "testsupport/loopback_server.h"
#include "text/codec.h"

namespace cangtou {
namespace {

using testing::FakeServices;
using testing::LoopbackServer;

// The expected output is the credit paragraph first, then one line per list item, each ending in a
// newline.
const std::string kJingYeSi =
    "<html><body><p class=\"credit\">李白〔唐〕《静夜思》</p><ol class=\"source\">"
    "<li>床前明月光</li><li>疑是地上霜</li><li>举头望明月</li><li>低头思故乡</li></ol></body></"
    "html>";

TEST(SourcePoemUrl, AsksTheHostThePoemCameFrom) {
  EXPECT_EQ(SourcePoemUrl("127.0.0.1:8080", 12345), "http://127.0.0.1:8080/source?poem=12345");
}

TEST(FetchSourcePoem, GivesThePoemOrSaysWhyNot) {
  LoopbackServer server;
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string shown;
  };
  const Case cases[] = {
      {"the poem", 200, Utf8ToGbk(kJingYeSi).str(),
       "李白〔唐〕《静夜思》\n床前明月光\n疑是地上霜\n举头望明月\n低头思故乡\n"},
      {"unknown to the service", 404, "<html>404</html>", "诗的服务不认得这首诗。"},
      {"a failing service", 500, "<html>500</html>", "诗的服务没有给出全诗（状态 500）。"},
      {"a page without the poem", 200, "<html></html>", "诗的服务给的页面里没有这首诗。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.Script("/source", {.status = c.status, .headers = {}, .body = c.body});
    EXPECT_EQ(GbkToUtf8String(SourcePoemText(FetchSourcePoem(server.Host(), 12345))), c.shown);
    // Every case must ask for the same path and query, whatever the status, so the poem number
    // reaches the request unchanged.
    EXPECT_EQ(server.LastRequest().target, "/source?poem=12345");
  }
}

TEST(FetchSourcePoem, NoServiceIsSaidPlainly) {
  int port;
  {
    // The server is destroyed at the end of this block, so its port is known but nothing listens
    // there any more.
    LoopbackServer gone;
    port = gone.Port();
  }
  const Text host = "127.0.0.1:" + Text(std::to_string(port));
  EXPECT_EQ(GbkToUtf8String(SourcePoemText(FetchSourcePoem(host, 1))),
            "连不上诗的服务，没能取到全诗。");
}

TEST(OnShowSourcePoem, FetchesOffTheCallersThreadThenShowsIt) {
  LoopbackServer server;
  server.Script("/source", {.status = 200, .headers = {}, .body = Utf8ToGbk(kJingYeSi).str()});
  FakeServices services;  // deferred threads: nothing is fetched on this one
  ProgramState state(server.Host());
  OnShowSourcePoem(services, state, 7);
  EXPECT_EQ(services.CallLog(), (FakeServices::Log{"source 7 正在取全诗……", "thread"}));
  EXPECT_TRUE(server.Requests().empty());
  // RunStartedThreads runs the deferred fetch. Only then is the request made, and its result is
  // logged under the same poem number 7.
  EXPECT_EQ(services.RunStartedThreads(), 1);
  EXPECT_EQ(services.CallLog().back(),
            "source 7 李白〔唐〕《静夜思》\n床前明月光\n疑是地上霜\n举头望明月\n低头思故乡\n");
  // A line without a number has nothing to fetch.
  services.ClearLog();
  OnShowSourcePoem(services, state, 0);
  EXPECT_TRUE(services.CallLog().empty());
}

}  // namespace
}  // namespace cangtou
