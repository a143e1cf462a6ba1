#include "service/server/http_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "service/server/tests/fake_composer.h"
#include "service/server/tests/http_client.h"
#include "service/server/tests/page_cut.h"

namespace cangtou::poemsvc {
namespace {

using namespace std::chrono_literals;
using testing::RawClient;
using testing::Request;

constexpr auto kReadDeadline = 2000ms;
// Well under the read deadline: an answer this fast cannot have waited for an
// idle client to time out.
constexpr auto kPrompt = 1000ms;

const std::string kProgramTarget = "/fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3";

// The exact headers the program sends (and the two its HTTP layer adds).
const std::string kProgramHeaders =
    "Accept: */*\r\n"
    "Content-Type: application/x-www-form-urlencoded\r\n"
    "Accept-Language: zh-Hans-CN,zh-Hans;q=0.5\r\n"
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; WOW64; Trident/7.0; rv:11.0) like Gecko\r\n"
    "Connection: Keep-Alive\r\n"
    "Cache-Control: no-cache\r\n"
    "Cookie: \r\n"
    "Referer: http://127.0.0.1/fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3\r\n";

// One server for the whole test program, on a port the system picks.
class ServerEnvironment : public ::testing::Environment {
 public:
  static inline std::unique_ptr<HttpServer> server;
  static inline std::mutex logMutex;
  static inline std::vector<std::string> log;

  void SetUp() override {
    ServerOptions options{.readDeadline = kReadDeadline,
                          .writeDeadline = kReadDeadline,
                          .log = [](std::string_view line) {
                            std::lock_guard lock(logMutex);
                            log.emplace_back(line);
                          }};
    std::string error;
    server = HttpServer::Start(
        options,
        [](std::string_view method, std::string_view target) {
          return Respond(method, target, testing::FakePoem);
        },
        &error);
    ASSERT_TRUE(server) << error;
  }
  void TearDown() override { server.reset(); }
};

std::uint16_t Port() { return ServerEnvironment::server->port(); }

bool SaysClose(const testing::RawResponse& r) {
  const auto it = r.headers.find("connection");
  return it != r.headers.end() && it->second == "close";
}

TEST(HttpServer, AnswersTheProgramsRequest) {
  RawClient c(Port());
  ASSERT_TRUE(c.connected());
  ASSERT_TRUE(c.Send(Request("GET", kProgramTarget, kProgramHeaders)));
  const auto r = c.Read(kPrompt);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->headers.at("content-type"), "text/html; charset=GBK");
  EXPECT_EQ(testing::CutLinesUtf8(r->body),
            (std::vector<std::string>{"张风明月照江山，", "三风明月照江山。", "春风明月照江山，",
                                      "春风明月照江山。"}));
}

TEST(HttpServer, RoutesStatusesAndHeaders) {
  const struct {
    std::string request;
    int status;
  } rows[] = {
      {Request("GET", "/"), 200},
      {Request("GET", "/api/poem?name=%u5F20"), 200},
      {Request("GET", "/favicon.ico"), 404},
      {Request("POST", "/fasong.php", "Content-Length: 3\r\n") + "a=b", 405},
      {Request("OPTIONS", "/"), 405},
  };
  RawClient c(Port());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.request);
    ASSERT_TRUE(c.Send(row.request));
    const auto r = c.Read(kPrompt);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, row.status);
    EXPECT_EQ(r->headers.count("allow"), row.status == 405 ? 1u : 0u);
    EXPECT_EQ(std::to_string(r->body.size()), r->headers.at("content-length"));
  }
}

TEST(HttpServer, HeadHasTheLengthButNoBody) {
  RawClient c(Port());
  ASSERT_TRUE(c.Send(Request("GET", "/")));
  const auto get = c.Read(kPrompt);
  ASSERT_TRUE(get);
  ASSERT_TRUE(c.Send(Request("HEAD", "/") + Request("GET", "/nowhere")));
  const auto head = c.Read(kPrompt, /*head=*/true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->headers.at("content-length"), std::to_string(get->body.size()));
  // Had the HEAD carried a body, this would read its bytes as a status line.
  const auto next = c.Read(kPrompt);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 404);
}

TEST(HttpServer, KeepsTheConnectionAliveAndTakesPipelinedRequests) {
  RawClient c(Port());
  ASSERT_TRUE(c.Send(Request("GET", kProgramTarget) + Request("GET", "/") +
                     Request("GET", kProgramTarget)));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto r = c.Read(kPrompt);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
  }
  ASSERT_TRUE(c.Send(Request("GET", "/")));
  EXPECT_TRUE(c.Read(kPrompt));
}

TEST(HttpServer, ClosesWhenTheClientAsks) {
  {
    RawClient c(Port());
    ASSERT_TRUE(c.Send(Request("GET", "/", "Connection: close\r\n")));
    ASSERT_TRUE(c.Read(kPrompt));
    EXPECT_TRUE(c.WaitClosed(kPrompt));
  }
  {
    RawClient c(Port());
    ASSERT_TRUE(c.Send("GET / HTTP/1.0\r\n\r\n"));
    ASSERT_TRUE(c.Read(kPrompt));
    EXPECT_TRUE(c.WaitClosed(kPrompt));
  }
}

TEST(HttpServer, RejectsOversizeAndMalformedRequests) {
  const struct {
    const char* what;
    std::string request;
    int status;
  } rows[] = {
      {"request line over the limit",
       Request("GET", "/fasong.php?w=" + std::string(10000, 'a') + "&num=7&type=1&yayuntype=3"),
       414},
      {"headers over the limit",
       Request("GET", "/", "X-Filler: " + std::string(9000, 'b') + "\r\n"), 431},
      // Was 414: the request line had already left the buffer that was looked at.
      {"one header line over 20 KB",
       Request("GET", "/", "X-Filler: " + std::string(20000, 'b') + "\r\n"), 431},
      {"request line over the limit, arriving with its headers",
       Request("GET", "/" + std::string(20000, 'a'), "X-Filler: b\r\n"), 414},
      {"body over the limit",
       Request("POST", "/fasong.php", "Content-Length: 100000\r\n") + std::string(100, 'c'), 413},
      {"garbage", "NOT HTTP AT ALL\r\n\r\n", 400},
      {"bad version", "GET / HTTP/x\r\n\r\n", 400},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    RawClient c(Port());
    ASSERT_TRUE(c.Send(row.request));
    const auto r = c.Read(kPrompt);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, row.status);
    EXPECT_TRUE(c.WaitClosed(kPrompt));
  }
  // The server is none the worse for it.
  RawClient c(Port());
  ASSERT_TRUE(c.Send(Request("GET", "/")));
  EXPECT_TRUE(c.Read(kPrompt));
}

// /api/poem answered the requests it could not read with a GBK page and
// counted them under route "other": a JSON client always gets JSON from it
// now, and /metrics files them under /api/poem. Other paths keep the page.
// /api/source, JSON too, answers the same way.
TEST(HttpServer, ApiAnswersWhatItCannotReadInJsonUnderItsRoute) {
  ServiceMetrics metrics;
  std::string error;
  auto server = HttpServer::Start(
      {.readDeadline = kReadDeadline, .metrics = &metrics},
      [](std::string_view m, std::string_view t) { return Respond(m, t, testing::FakePoem); },
      &error);
  ASSERT_TRUE(server) << error;
  const std::string api = "/api/poem?name=%E5%BC%A0";
  const struct {
    const char* what;
    std::string request;
    int status;
    const char* code;  // "" for the GBK page
  } rows[] = {
      {"request line over the limit", Request("GET", api + std::string(10000, 'a')), 414,
       "target-too-long"},
      {"headers over the limit",
       Request("GET", api, "X-Filler: " + std::string(9000, 'b') + "\r\n"), 431,
       "headers-too-large"},
      {"body over the limit",
       Request("GET", api, "Content-Length: 100000\r\n") + std::string(100, 'c'), 413,
       "body-too-large"},
      {"bad version", "GET " + api + " HTTP/x\r\n\r\n", 400, "bad-request"},
      {"body of unknown length", Request("GET", api, "Transfer-Encoding: gzip\r\n"), 400,
       "bad-request"},
      {"method not allowed", Request("DELETE", api), 405, "method-not-allowed"},
      {"the page's own request line over the limit",
       Request("GET", "/fasong.php?w=" + std::string(10000, 'a')), 414, ""},
      {"the source poem's JSON", Request("GET", "/api/source?poem=" + std::string(10000, '1')), 414,
       "target-too-long"},
      {"the source poem's page", Request("GET", "/source?poem=" + std::string(10000, '1')), 414,
       ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    RawClient c(server->port());
    ASSERT_TRUE(c.Send(row.request));
    const auto r = c.Read(kPrompt);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, row.status);
    const std::string code = row.code;
    if (code.empty()) {
      EXPECT_EQ(r->headers.at("content-type"), "text/html; charset=GBK");
    } else {
      EXPECT_EQ(r->headers.at("content-type"), "application/json; charset=utf-8");
      EXPECT_TRUE(r->body.starts_with("{\"error\":\"" + code + "\",\"message\":\"")) << r->body;
    }
  }
  server->Stop();
  const std::size_t apiRoute = MetricRouteIndex("/api/poem"), other = MetricRouteIndex("/nowhere");
  auto count = [&](std::size_t route, int status) {
    const auto* s = std::find(kMetricStatuses.begin(), kMetricStatuses.end(), status);
    return metrics.requests[route][static_cast<std::size_t>(s - kMetricStatuses.begin())].load();
  };
  for (int status : {414, 431, 413, 405}) EXPECT_EQ(count(apiRoute, status), 1u) << status;
  EXPECT_EQ(count(apiRoute, 400), 2u);
  EXPECT_EQ(count(MetricRouteIndex("/fasong.php"), 414), 1u);
  EXPECT_EQ(count(MetricRouteIndex("/api/source"), 414), 1u);
  EXPECT_EQ(count(MetricRouteIndex("/source"), 414), 1u);
  for (int status : {400, 413, 414, 431}) EXPECT_EQ(count(other, status), 0u) << status;
}

// Any transfer coding but chunked alone was answered 200, and what followed
// read as the next request: a request smuggled past a proxy that framed the
// body by the coding.
TEST(HttpServer, RefusesABodyWhoseEndItCannotTell) {
  const std::string smuggled = "0\r\n\r\n" + Request("GET", "/favicon.ico");
  const struct {
    const char* headers;
    const char* version;
  } refused[] = {
      {"Transfer-Encoding: xchunked\r\n", "HTTP/1.1"},
      {"Transfer-Encoding: gzip\r\n", "HTTP/1.1"},
      {"Transfer-Encoding: identity\r\n", "HTTP/1.1"},
      {"Transfer-Encoding: chunked, identity\r\n", "HTTP/1.1"},
      {"Transfer-Encoding: gzip, chunked\r\n", "HTTP/1.1"},
      {"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", "HTTP/1.1"},
      {"Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", "HTTP/1.1"},
      {"Transfer-Encoding: chunked\r\n", "HTTP/1.0"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(std::string(row.headers) + row.version);
    RawClient c(Port());
    ASSERT_TRUE(c.Send(std::string("POST /fasong.php ") + row.version + "\r\nHost: 127.0.0.1\r\n" +
                       row.headers + "\r\n" + smuggled));
    const auto r = c.Read(kPrompt);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_TRUE(c.WaitClosed(kPrompt));
    EXPECT_FALSE(c.Read(kPrompt)) << "the bytes behind it were answered";
  }

  // Chunked alone, in any case and with list padding, is read as the body.
  for (const char* coding : {"chunked", "Chunked", " chunked ,"}) {
    SCOPED_TRACE(coding);
    RawClient c(Port());
    ASSERT_TRUE(c.Send(
        Request("POST", "/fasong.php", std::string("Transfer-Encoding: ") + coding + "\r\n") +
        "3\r\na=b\r\n0\r\n\r\n" + Request("GET", "/favicon.ico")));
    const auto post = c.Read(kPrompt);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
    const auto next = c.Read(kPrompt);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 404);
  }
}

TEST(HttpServer, IdleAndSlowClientsDoNotHoldUpOthers) {
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 50; ++i) {
    idle.push_back(std::make_unique<RawClient>(Port()));
    ASSERT_TRUE(idle.back()->connected());
  }
  RawClient slow(Port());
  ASSERT_TRUE(slow.Send("GET /fasong.php?w=%u5F20"));  // and then nothing more, for now
  for (int i = 0; i < 3; ++i) {
    RawClient c(Port());
    ASSERT_TRUE(c.Send(Request("GET", kProgramTarget)));
    const auto r = c.Read(kPrompt);
    ASSERT_TRUE(r) << "a fresh client waited behind idle ones";
    EXPECT_EQ(r->status, 200);
  }
  // The slow one is still served once it finishes in time.
  ASSERT_TRUE(slow.Send("&num=5&type=1&yayuntype=3 HTTP/1.1\r\nHost: x\r\n\r\n"));
  const auto r = slow.Read(kPrompt);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

// Trickling bytes do not extend the deadline. A header line arrives every
// eighth of the deadline for five deadlines: a server that restarted the
// deadline on each would never close while they keep coming (the old check,
// one line and a close within three deadlines, passed such a server too).
TEST(HttpServer, DropsARequestThatMissesItsReadDeadline) {
  RawClient c(Port());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(c.Send("GET / HTTP/1.1\r\nHost: x\r\n"));  // the header never ends
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() - start < kReadDeadline * 5) {
    closed = c.WaitClosed(kReadDeadline / 8);
    if (!closed && !c.Send("X-Trickle: 1\r\n")) closed = c.WaitClosed(kPrompt);
  }
  EXPECT_TRUE(closed) << "the trickle kept the request past its deadline";
  EXPECT_GE(std::chrono::steady_clock::now() - start, kReadDeadline / 2);
}

TEST(HttpServer, LogsOneLinePerRequest) {
  {
    std::lock_guard lock(ServerEnvironment::logMutex);
    ServerEnvironment::log.clear();
  }
  RawClient c(Port());
  ASSERT_TRUE(c.Send(Request("GET", "/fasong.php?w=\xD5\xC5\"&num=7&type=1&yayuntype=3")));
  ASSERT_TRUE(c.Read(kPrompt));
  std::lock_guard lock(ServerEnvironment::logMutex);
  ASSERT_EQ(ServerEnvironment::log.size(), 1u);
  const std::string& line = ServerEnvironment::log[0];
  EXPECT_TRUE(line.starts_with("127.0.0.1 \"GET /fasong.php?w=???&num=7")) << line;
  EXPECT_NE(line.find("HTTP/1.1\" 200 "), std::string::npos) << line;
}

TEST(HttpServer, StartFailsCleanlyAndStopClosesEverything) {
  std::string error;
  auto taken = HttpServer::Start({.port = Port()}, nullptr, &error);
  EXPECT_FALSE(taken);
  EXPECT_NE(error.find(std::to_string(Port())), std::string::npos) << error;
  EXPECT_FALSE(HttpServer::Start({.address = "not-an-address"}, nullptr, &error));

  auto server = HttpServer::Start(
      {},
      [](std::string_view, std::string_view) {
        return Reply{200, "text/plain", "ok", {}};
      },
      &error);
  ASSERT_TRUE(server) << error;
  const auto port = server->port();
  RawClient open(port);
  ASSERT_TRUE(open.Send(Request("GET", "/")));
  ASSERT_TRUE(open.Read(kPrompt));
  server->Stop();
  EXPECT_TRUE(open.WaitClosed(kPrompt));
  EXPECT_FALSE(RawClient(port).connected());
}

// A graceful stop: the request being answered when the drain begins is
// answered in full, an idle keep-alive connection is closed at once, nobody
// new gets in, and Drain reports that nothing was cut.
TEST(HttpServer, DrainAnswersTheRequestInFlightAndClosesIdleConnections) {
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  ServiceMetrics metrics;
  std::string error;
  auto server = HttpServer::Start(
      // Two loops: connections go to them in turn, so the idle one (first) is
      // on the loop that also accepts, and the held handler blocks the other.
      {.threads = 2, .readDeadline = 60s, .metrics = &metrics},
      [&](std::string_view method, std::string_view target) {
        if (target == "/slow") {
          entered.set_value();
          released.wait();
        }
        return Respond(method, target, testing::FakePoem);
      },
      &error);
  ASSERT_TRUE(server) << error;

  RawClient idle(server->port());
  ASSERT_TRUE(idle.Send(Request("GET", "/")));
  ASSERT_TRUE(idle.Read(kPrompt));

  RawClient busy(server->port());
  ASSERT_TRUE(busy.Send(Request("GET", "/slow")));
  entered.get_future().wait();
  EXPECT_EQ(metrics.openConnections, 2);

  auto drained = std::async(std::launch::async, [&] { return server->Drain(60s); });
  EXPECT_TRUE(idle.WaitClosed(kReadDeadline * 5));
  release.set_value();
  const auto r = busy.Read(kReadDeadline * 5);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);  // /slow is no route: what matters is that it is answered
  EXPECT_EQ(r->headers.at("connection"), "close");
  EXPECT_TRUE(busy.WaitClosed(kReadDeadline * 5));
  EXPECT_TRUE(drained.get());
  EXPECT_EQ(metrics.openConnections, 0);
  EXPECT_FALSE(RawClient(server->port()).connected());
  server->Stop();
}

// Draining, a request that arrived while the one before it was being
// answered used to go unanswered: the first answer said "Connection: close"
// and the second request was dropped. Now both are answered, the last one
// closing.
TEST(HttpServer, DrainAnswersARequestThatArrivedDuringTheOneBefore) {
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  std::string error;
  auto server = HttpServer::Start(
      // Two loops, as above: the idle connection shows the drain has begun
      // while the held handler blocks the other loop.
      {.threads = 2, .readDeadline = 60s},
      [&](std::string_view method, std::string_view target) {
        if (target == "/slow") {
          entered.set_value();
          released.wait();
        }
        return Respond(method, target, testing::FakePoem);
      },
      &error);
  ASSERT_TRUE(server) << error;
  RawClient idle(server->port());
  ASSERT_TRUE(idle.Send(Request("GET", "/")));
  ASSERT_TRUE(idle.Read(kPrompt));
  RawClient busy(server->port());
  ASSERT_TRUE(busy.Send(Request("GET", "/slow")));
  entered.get_future().wait();
  ASSERT_TRUE(busy.Send(Request("GET", "/")));
  ASSERT_TRUE(busy.WaitDelivered(kReadDeadline * 5));

  auto drained = std::async(std::launch::async, [&] { return server->Drain(60s); });
  EXPECT_TRUE(idle.WaitClosed(kReadDeadline * 5));
  release.set_value();
  const auto first = busy.Read(kReadDeadline * 5);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 404);
  EXPECT_FALSE(SaysClose(*first));
  const auto second = busy.Read(kReadDeadline * 5);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 200);
  EXPECT_EQ(second->headers.at("connection"), "close");
  EXPECT_TRUE(busy.WaitClosed(kReadDeadline * 5));
  EXPECT_TRUE(drained.get());
  server->Stop();
}

// Keep-alive clients looping on the program's request while the server
// drains: every request sent in full before the drain began is answered.
// The loop could read a request off the socket for a read whose handler had
// not run yet; the drain saw an empty buffer and socket and closed the
// connection on it, a few requests per drain.
TEST(HttpServer, DrainAnswersEveryRequestSentBeforeItUnderLoad) {
  using Clock = std::chrono::steady_clock;
  constexpr int kRounds = 5, kClients = 16, kWarmRequests = 20;
  const std::string request = Request("GET", kProgramTarget, kProgramHeaders);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::string error;
    auto server = HttpServer::Start(
        {.threads = 2, .readDeadline = 60s},
        [](std::string_view m, std::string_view t) { return Respond(m, t, testing::FakePoem); },
        &error);
    ASSERT_TRUE(server) << error;
    std::atomic<int> warm{0};
    std::vector<std::optional<Clock::time_point>> lost(kClients);  // when its last request left
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.emplace_back([&, i] {
        int answered = 0;
        auto c = std::make_unique<RawClient>(server->port());
        while (c->connected() && c->Send(request)) {
          const auto sentAt = Clock::now();
          const auto r = c->Read(10s);
          if (!r) {
            lost[static_cast<std::size_t>(i)] = sentAt;
            return;
          }
          if (++answered == kWarmRequests) ++warm;
          if (SaysClose(*r)) c = std::make_unique<RawClient>(server->port());
        }
      });
    }
    while (warm < kClients) std::this_thread::sleep_for(1ms);
    const auto drainBegins = Clock::now();
    EXPECT_TRUE(server->Drain(60s));
    for (auto& t : clients) t.join();
    int dropped = 0;
    for (const auto& at : lost) dropped += at && *at < drainBegins;
    EXPECT_EQ(dropped, 0);
    server->Stop();
  }
}

// Drain with nothing open returns at once; Stop after it is harmless.
TEST(HttpServer, DrainWithoutConnectionsReturnsTrue) {
  std::string error;
  auto server = HttpServer::Start(
      {}, [](std::string_view m, std::string_view t) { return Respond(m, t, testing::FakePoem); },
      &error);
  ASSERT_TRUE(server) << error;
  EXPECT_TRUE(server->Drain(60s));
  server->Stop();
}

}  // namespace
}  // namespace cangtou::poemsvc

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new cangtou::poemsvc::ServerEnvironment);
  return RUN_ALL_TESTS();
}
