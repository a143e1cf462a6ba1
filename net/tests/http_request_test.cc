#include "net/http_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <optional>
#include <thread>

#include "net/http_text.h"
#include "testsupport/server_environment.h"
#include "text/primitives.h"

namespace cangtou {
namespace {

using testing::ClosedPort;
using testing::RecordedRequest;
using testing::ScriptedResponse;
using testing::ServerEnvironment;
using Names = std::vector<std::string>;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

const char* const kUserAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

class HttpRequestTest : public testing::ServerTest {
 protected:
  Text Url(std::string_view path) { return Text(server().Url(path)); }
};

// --- methods and bodies ---

TEST_F(HttpRequestTest, MethodTableOnTheWire) {
  struct Row {
    int method;
    const char* verb;
  };
  const Row rows[] = {{0, "GET"},    {1, "POST"},  {2, "HEAD"},    {3, "PUT"}, {4, "OPTIONS"},
                      {5, "DELETE"}, {6, "TRACE"}, {7, "CONNECT"}, {8, "GET"}, {-1, "GET"}};
  server().Script("/m", {.status = 200, .headers = {}, .body = "body"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    int status = 0;
    const Bytes body = HttpRequest(Url("/m"), {.method = row.method, .status = &status});
    const RecordedRequest request = server().LastRequest();
    EXPECT_EQ(request.method, row.verb);
    EXPECT_EQ(request.target, "/m");
    EXPECT_EQ(status, 200);
    // HEAD returns at once without a body; the others read theirs.
    EXPECT_EQ(body.str(), row.method == 2 ? "" : "body");
    // Only POST gets the default form Content-Type.
    EXPECT_EQ(request.Header("Content-Type"),
              row.method == 1 ? "application/x-www-form-urlencoded" : "");
    EXPECT_TRUE(request.body.empty());
  }
  EXPECT_EQ(server().Requests().size(), std::size(rows));
}

TEST_F(HttpRequestTest, SendsTheBodyAsGiven) {
  const std::string binary("a\0b\r\n\xff", 6);
  HttpRequest(Url("/b"), {.method = 3, .data = "ignored", .bodyBytes = Bytes(binary)});
  RecordedRequest request = server().LastRequest();
  EXPECT_EQ(request.method, "PUT");
  EXPECT_EQ(request.body, binary);
  EXPECT_EQ(request.Header("Content-Length"), "6");

  HttpRequest(Url("/b"), {.method = 1, .data = "x=1&y=2"});
  request = server().LastRequest();
  EXPECT_EQ(request.body, "x=1&y=2");
  EXPECT_FALSE(request.HasHeader("Expect"));

  // A large POST goes out at once, without waiting for "100 Continue".
  const std::string large(100000, 'z');
  HttpRequest(Url("/b"), {.method = 1, .data = Text(large)});
  request = server().LastRequest();
  EXPECT_EQ(request.body, large);
  EXPECT_FALSE(request.HasHeader("Expect"));

  // POST without a body still says so.
  HttpRequest(Url("/b"), {.method = 1});
  EXPECT_EQ(server().LastRequest().Header("Content-Length"), "0");
}

// --- request headers ---

TEST_F(HttpRequestTest, DefaultHeadersExactlyOnceInTableOrder) {
  const Text url = Url("/d?q=1");
  HttpRequest(url);
  RecordedRequest request = server().LastRequest();
  EXPECT_EQ(request.HeaderNames(),
            (Names{"Host", "Accept", "Referer", "Accept-Language", "User-Agent"}));
  EXPECT_EQ(request.Header("Accept"), "*/*");
  EXPECT_EQ(request.Header("Referer"), url.str());
  EXPECT_EQ(request.Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(request.Header("User-Agent"), kUserAgent);

  HttpRequest(url, {.method = 1});
  EXPECT_EQ(server().LastRequest().HeaderNames(),
            (Names{"Host", "Accept", "Referer", "Accept-Language", "User-Agent", "Content-Type",
                   "Content-Length"}));

  // Without defaults nothing but what HTTP needs goes out: libcurl adds no Accept of its own.
  HttpRequest(url, {.addDefaultHeaders = false});
  EXPECT_EQ(server().LastRequest().HeaderNames(), (Names{"Host"}));
  HttpRequest(url, {.method = 1, .data = "x", .addDefaultHeaders = false});
  EXPECT_EQ(server().LastRequest().HeaderNames(), (Names{"Host", "Content-Length"}));
}

TEST_F(HttpRequestTest, ProbesFindHeadersInAnyCaseAnywhere) {
  struct Row {
    const char* label;
    Text headers;
    Names names;
  };
  const Row rows[] = {
      {"lower-case accept",
       "accept: text/html",
       {"Host", "Accept", "Referer", "Accept-Language", "User-Agent"}},
      {"probe inside a value",
       "X-Note: see Referer: elsewhere",
       {"Host", "X-Note", "Accept", "Accept-Language", "User-Agent"}},
      {"all given",
       "User-Agent: me\r\nAccept-Language: en\r\nReferer: r\r\nAccept: a",
       {"Host", "User-Agent", "Accept-Language", "Referer", "Accept"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    HttpRequest(Url("/p"), {.headers = row.headers});
    const RecordedRequest request = server().LastRequest();
    EXPECT_EQ(request.HeaderNames(), row.names);
  }
  HttpRequest(Url("/p"), {.method = 1, .headers = "content-type: text/plain"});
  EXPECT_EQ(server().LastRequest().Header("Content-Type"), "text/plain");
  EXPECT_EQ(server().LastRequest().HeaderNames().size(), 7u);
}

TEST_F(HttpRequestTest, NamesAreNormalisedAndKeepAliveLineSkipped) {
  struct Row {
    const char* label;
    Text headers;
    bool normalise;
    std::vector<std::string> lines;  // the request's header lines after Host
  };
  const Row rows[] = {
      {"keep-alive skipped",
       "x-a: 1\r\nconnection: keep-alive\r\nx-b:2",
       true,
       {"X-A: 1", "X-B: 2"}},
      {"other connection values go out",
       "Connection: Keep-Alive\r\nX-C: 3",
       true,
       {"Connection: Keep-Alive", "X-C: 3"}},
      {"close goes out", "Connection: close\r\nX-C: 3", true, {"Connection: close", "X-C: 3"}},
      {"names as given", "x-lower: v\r\nX-Upper: w", false, {"x-lower: v", "X-Upper: w"}},
      // A lower-case keep-alive line is not skipped when names stay as given.
      {"unnormalised keep-alive",
       "connection: keep-alive\r\nx: 1",
       false,
       {"connection: keep-alive", "x: 1"}},
      {"blanks trimmed, later colons kept",
       "X-Time:  12:30:00 \r\n\r\n",
       true,
       {"X-Time: 12:30:00"}},
      {"lines without a colon dropped", "garbage\r\nX-D: 4", true, {"X-D: 4"}},
      {"empty value still sent", "X-Empty:\r\nX-E: 5", true, {"X-Empty:", "X-E: 5"}},
      {"two-byte characters",
       "x-name: \xD5\xC5\xC8\xFD \r\nx-b: 1",
       true,
       {"X-Name: \xD5\xC5\xC8\xFD", "X-B: 1"}},
      {"full-width blanks trimmed", "X-W: \xA1\xA1v\xA1\xA1\r\nX-F: 6", true, {"X-W: v", "X-F: 6"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    HttpRequest(
        Url("/n"),
        {.headers = row.headers, .addDefaultHeaders = false, .normaliseNames = row.normalise});
    const RecordedRequest request = server().LastRequest();
    ASSERT_FALSE(request.headerLines.empty());
    EXPECT_EQ(request.headerLines[0].substr(0, 5), "Host:");
    EXPECT_EQ(std::vector<std::string>(request.headerLines.begin() + 1, request.headerLines.end()),
              row.lines);
  }
  // One line without CR LF is sent as it is, keep-alive or not.
  HttpRequest(Url("/n"), {.headers = "Connection: keep-alive", .addDefaultHeaders = false});
  EXPECT_EQ(server().LastRequest().Header("Connection"), "keep-alive");
}

// --- cookies ---

TEST_F(HttpRequestTest, CookiePaths) {
  server().Script("/c", {.status = 200,
                         .headers = {{"Set-Cookie", "a=1; path=/"},
                                     {"Set-Cookie", "b=2"},
                                     {"set-cookie", "lower=3"},
                                     {"Set-Cookie", "gone=deleted; path=/"}},
                         .body = "ok"});
  server().Script("/none", {.status = 200, .headers = {}, .body = "ok"});

  {
    SCOPED_TRACE("absent: no Cookie header, the collected pairs as they are");
    Text received = "stale";
    HttpRequest(Url("/c"), {.newCookies = &received});
    EXPECT_FALSE(server().LastRequest().HasHeader("Cookie"));
    EXPECT_EQ(received, "a=1; b=2; gone=deleted");
    HttpRequest(Url("/none"), {.newCookies = &received});
    EXPECT_EQ(received, "");
  }
  {
    SCOPED_TRACE("present and empty: an empty Cookie header, then the merged jar");
    Text jar, received;
    HttpRequest(Url("/c"), {.cookies = &jar, .newCookies = &received});
    const RecordedRequest request = server().LastRequest();
    EXPECT_TRUE(request.HasHeader("Cookie"));
    EXPECT_EQ(request.Header("Cookie"), "");
    EXPECT_EQ(jar, "a=1; b=2");
    EXPECT_EQ(received, "a=1; b=2");
  }
  {
    SCOPED_TRACE("a Cookie: prefix is removed from the caller's text");
    Text jar = "Cookie: x=9";
    HttpRequest(Url("/none"), {.cookies = &jar, .mergeCookies = false});
    EXPECT_EQ(server().LastRequest().Header("Cookie"), "x=9");
    EXPECT_EQ(jar, " x=9");
  }
  {
    SCOPED_TRACE("merge: received first, deletions applied, held pairs kept");
    Text jar = "gone=old; keep=1; b=old";
    HttpRequest(Url("/c"), {.cookies = &jar});
    EXPECT_EQ(server().LastRequest().Header("Cookie"), "gone=old; keep=1; b=old");
    EXPECT_EQ(jar, "a=1; b=2; keep=1");
  }
  {
    SCOPED_TRACE("no merging: the jar stays, newCookies holds the collected pairs");
    Text jar = "keep=1", received;
    HttpRequest(Url("/c"), {.cookies = &jar, .newCookies = &received, .mergeCookies = false});
    EXPECT_EQ(jar, "keep=1");
    EXPECT_EQ(received, "a=1; b=2; gone=deleted");
  }
}

TEST_F(HttpRequestTest, ManySetCookieLinesStayCheap) {
  ScriptedResponse response{.status = 200, .headers = {}, .body = "ok"};
  for (int i = 0; i < 3000; ++i) {
    response.headers.emplace_back("Set-Cookie", "c" + std::to_string(i % 2000) + "=v; path=/");
  }
  server().Script("/many", response);
  Text jar = "c1=old; mine=1";
  HttpRequest(Url("/many"), {.cookies = &jar});
  const TextArray pairs = SplitText(jar, "; ");
  ASSERT_EQ(Count(pairs), 2001);
  EXPECT_EQ(pairs[1], "c0=v");
  EXPECT_EQ(pairs[2001], "mine=1");
}

// --- responses ---

TEST_F(HttpRequestTest, ReadsBodyHeadersAndStatus) {
  const std::string body("bin\0ary\r\n", 9);
  server().Script("/r",
                  {.status = 404,
                   .headers = {{"X-One", "1"}, {"X-Spaced", "  a b  "}, {"X-Fold", "a\r\n b"}},
                   .body = body});
  Text headers;
  int status = 0;
  const Bytes got = HttpRequest(Url("/r"), {.responseHeaders = &headers, .status = &status});
  EXPECT_EQ(got.str(), body);
  EXPECT_EQ(status, 404);
  EXPECT_EQ(headers, "X-One: 1\r\nX-Spaced: a b\r\nX-Fold: a b\r\nContent-Length: 9");
}

TEST_F(HttpRequestTest, FailureGivesEmptyReadings) {
  const Text url = Text("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
  Text headers = "stale", received = "stale", jar = "Cookie: a=1;";
  int status = -7;
  const Bytes got = HttpRequest(
      url,
      {.cookies = &jar, .newCookies = &received, .responseHeaders = &headers, .status = &status});
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(headers, "");
  EXPECT_EQ(status, 0);
  // The jar merges with nothing received: its pairs stay.
  EXPECT_EQ(jar, "a=1");
  EXPECT_EQ(received, "a=1");
}

// A request object without a connection (made by hand rather than by
// Create) performs nothing and writes nothing; it was dereferenced.
TEST_F(HttpRequestTest, NoRequestObjectTouchesNothing) {
  RequestObject unconnected;
  Text headers = "stale", received = "stale", jar = "Cookie: a=1";
  int status = -7;
  const Bytes got = HttpRequest(Url("/"), {.cookies = &jar,
                                           .newCookies = &received,
                                           .responseHeaders = &headers,
                                           .status = &status,
                                           .requestObject = &unconnected});
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(headers, "stale");
  EXPECT_EQ(received, "stale");
  EXPECT_EQ(jar, "Cookie: a=1");
  EXPECT_EQ(status, -7);
  EXPECT_TRUE(server().Requests().empty());
}

// --- time-outs ---

// No wall clock here: the call returning at all shows the time-out ended it
// (the test program's own limit is far above the one second given).
TEST_F(HttpRequestTest, SilentAndTricklingServersEndAtTheTimeOut) {
  server().Script("/silent", {.mode = ScriptedResponse::Mode::kSilent});
  server().Script("/trickle", {.status = 200,
                               .headers = {},
                               .body = std::string(100, 't'),
                               .mode = ScriptedResponse::Mode::kTrickle});
  for (const char* path : {"/silent", "/trickle"}) {
    SCOPED_TRACE(path);
    int status = -1;
    const Bytes got = HttpRequest(Url(path), {.status = &status, .timeoutSeconds = 1});
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(Perform(HttpRequestCall(Url(path), {.timeoutSeconds = 1})).error.kind,
              HttpError::Kind::kTimedOut);
  }
}

TEST_F(HttpRequestTest, UnreachableHostGivesNoResponse) {
  // TEST-NET-1 is never routed; on a machine without a route it fails at once.
  int status = -1;
  EXPECT_TRUE(HttpRequest("http://192.0.2.1/", {.status = &status, .timeoutSeconds = 1}).empty());
  EXPECT_EQ(status, 0);
}

TEST_F(HttpRequestTest, TimeOutRule) {
  struct Row {
    std::optional<int> seconds;
    int ms;  // for all four
  };
  const Row rows[] = {{std::nullopt, 15000}, {0, 15000},         {-5, 15000}, {1, 1000},
                      {30, 30000},           {3000000, INT_MAX}, {-1, 1234}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seconds.value_or(-99));
    auto object = RequestObject::Create();
    ASSERT_TRUE(object);
    object->timeouts = {1234, 1234, 1234, 1234};
    HttpRequestOptions options{.requestObject = object.get()};
    if (row.seconds) options.timeoutSeconds = *row.seconds;
    const HttpTimeouts expected{row.ms, row.ms, row.ms, row.ms};
    EXPECT_EQ(HttpRequestCall(Url("/"), options).timeouts, expected);
    // The lent object keeps them.
    HttpRequest(Url("/"), options);
    EXPECT_EQ(object->timeouts, expected);
  }
  // -1 without a lent object: a new object's own.
  EXPECT_EQ(HttpRequestCall(Url("/"), {.timeoutSeconds = -1}).timeouts, HttpTimeouts{});
}

// --- redirects ---

TEST_F(HttpRequestTest, FollowsRedirectsUnlessTold) {
  server().Script("/from", {.status = 302, .headers = {{"Location", "/to"}}, .body = "moved"});
  server().Script("/to", {.status = 200, .headers = {{"X-Final", "yes"}}, .body = "arrived"});
  Text headers;
  int status = 0;
  Bytes got = HttpRequest(Url("/from"), {.responseHeaders = &headers, .status = &status});
  EXPECT_EQ(got.str(), "arrived");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(headers, "X-Final: yes\r\nContent-Length: 7");
  EXPECT_EQ(server().LastRequest().target, "/to");

  got = HttpRequest(Url("/from"),
                    {.responseHeaders = &headers, .status = &status, .noRedirect = true});
  EXPECT_EQ(got.str(), "moved");
  EXPECT_EQ(status, 302);
  EXPECT_EQ(headers, "Location: /to\r\nContent-Length: 5");
  EXPECT_EQ(server().LastRequest().target, "/from");
}

TEST_F(HttpRequestTest, RedirectToAnotherHostDropsCookieAndCredentials) {
  other().Script("/landed", {.status = 200, .headers = {}, .body = "there"});
  server().Script("/away", {.status = 302, .headers = {{"Location", other().Url("/landed")}}});
  server().Script("/near", {.status = 302, .headers = {{"Location", "/stay"}}});
  Text jar = "secret=1";
  // The other server listens on another port of the same address.
  const Text headers =
      Text("Authorization: Basic c2VjcmV0OnNlY3JldA==\r\nHost: " + server().Authority());

  EXPECT_EQ(HttpRequest(Url("/away"), {.cookies = &jar, .headers = headers}).str(), "there");
  EXPECT_EQ(server().LastRequest().Header("Cookie"), "secret=1");
  EXPECT_TRUE(server().LastRequest().HasHeader("Authorization"));
  const RecordedRequest landed = other().LastRequest();
  EXPECT_EQ(landed.target, "/landed");
  EXPECT_EQ(landed.Header("Host"), other().Authority());
  EXPECT_FALSE(landed.HasHeader("Cookie"));
  EXPECT_FALSE(landed.HasHeader("Authorization"));

  // On the same host both stay.
  HttpRequest(Url("/near"), {.cookies = &jar, .headers = headers});
  EXPECT_EQ(server().LastRequest().target, "/stay");
  EXPECT_EQ(server().LastRequest().Header("Cookie"), "secret=1");
  EXPECT_TRUE(server().LastRequest().HasHeader("Authorization"));
}

TEST_F(HttpRequestTest, RedirectLoopEndsAfterTenHops) {
  server().Script("/loop", {.status = 302, .headers = {{"Location", "/loop"}}, .body = "again"});
  int status = -1;
  const Bytes got = HttpRequest(Url("/loop"), {.status = &status});
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(server().Requests().size(), 11u);
}

// --- proxy ---

TEST_F(HttpRequestTest, ProxyGetsAbsoluteUrlAndBasicAuthorization) {
  const Text proxy(other().Authority());
  const std::string user(60, 'u');
  Text jar = "a=1";
  const Bytes got = HttpRequest(
      "http://origin.invalid/path?q=1",
      {.cookies = &jar, .proxy = proxy, .proxyUser = Text(user), .proxyPassword = "p:w"});
  EXPECT_EQ(got.str(), "hello");
  const RecordedRequest request = other().LastRequest();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "http://origin.invalid/path?q=1");
  EXPECT_EQ(request.Header("Host"), "origin.invalid");
  EXPECT_EQ(request.Header("Proxy-Authorization"),
            "Basic " + Base64Encode(Bytes(user + ":p:w")).str());
  EXPECT_EQ(request.Header("Cookie"), "a=1");
  // The cookie is set before the header lines; libcurl adds no Proxy-Connection.
  EXPECT_EQ(request.HeaderNames(), (Names{"Host", "Cookie", "Accept", "Referer", "Accept-Language",
                                          "User-Agent", "Proxy-Authorization"}));
}

TEST_F(HttpRequestTest, ProxyCredentialRules) {
  const Text proxy(other().Authority());
  HttpRequest("http://origin.invalid/", {.proxy = proxy});
  EXPECT_FALSE(other().LastRequest().HasHeader("Proxy-Authorization"));

  // Credentials for the server: no Basic header for the proxy, nothing sent unasked.
  HttpRequest("http://origin.invalid/",
              {.proxy = proxy, .proxyUser = "u", .proxyPassword = "p", .credentialTarget = 0});
  EXPECT_FALSE(other().LastRequest().HasHeader("Proxy-Authorization"));
  EXPECT_FALSE(other().LastRequest().HasHeader("Authorization"));

  // A user without a proxy sets nothing.
  HttpRequest(Url("/"), {.proxyUser = "u", .proxyPassword = "p"});
  EXPECT_FALSE(server().LastRequest().HasHeader("Proxy-Authorization"));
}

TEST_F(HttpRequestTest, ProxyAuthorizationNeverEntersTheTunnel) {
  // For HTTPS the proxy sees only the CONNECT, with its credentials and
  // without the request's own headers; the test proxy then ends the tunnel.
  Text jar = "a=1";
  int status = -1;
  HttpRequest("https://origin.invalid/secret", {.cookies = &jar,
                                                .status = &status,
                                                .proxy = Text(other().Authority()),
                                                .proxyUser = "u",
                                                .proxyPassword = "p"});
  EXPECT_EQ(status, 0);
  const std::vector<RecordedRequest> requests = other().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "CONNECT");
  EXPECT_EQ(requests[0].target, "origin.invalid:443");
  EXPECT_EQ(requests[0].Header("Proxy-Authorization"), "Basic dTpw");
  EXPECT_FALSE(requests[0].HasHeader("Cookie"));
  EXPECT_FALSE(requests[0].HasHeader("Referer"));
}

// --- connections ---

TEST_F(HttpRequestTest, BorrowedObjectKeepsTheConnection) {
  auto object = RequestObject::Create();
  ASSERT_TRUE(object);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(HttpRequest(Url("/k"), {.requestObject = object.get()}).str(), "hello");
  }
  EXPECT_EQ(server().Connections(), 1);
  // It stays the caller's, usable after the calls.
  EXPECT_EQ(Perform({.url = server().Url("/k")}, *object->connection).status, 200);
  EXPECT_EQ(server().Connections(), 1);

  for (int i = 0; i < 2; ++i) HttpRequest(Url("/k"));
  EXPECT_EQ(server().Connections(), 3);
}

TEST_F(HttpRequestTest, BorrowedObjectKeepsTheOptionsACallSet) {
  server().Script("/from", {.status = 302, .headers = {{"Location", "/to"}}, .body = "moved"});
  auto object = RequestObject::Create();
  ASSERT_TRUE(object);
  HttpRequest(Url("/from"), {.noRedirect = true, .requestObject = object.get()});
  int status = 0;
  HttpRequest(Url("/from"), {.status = &status, .requestObject = object.get()});
  EXPECT_EQ(status, 302);
  EXPECT_FALSE(object->followRedirects);

  const Text proxy(other().Authority());
  HttpRequest("http://origin.invalid/p", {.proxy = proxy, .requestObject = object.get()});
  HttpRequest("http://origin.invalid/q", {.requestObject = object.get()});
  EXPECT_EQ(other().LastRequest().target, "http://origin.invalid/q");
  EXPECT_EQ(object->proxy, proxy.str());
}

TEST_F(HttpRequestTest, CallsOnSeveralThreadsAreIndependent) {
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        Text jar;
        const std::string path = "/t" + std::to_string(t);
        if (HttpRequest(Url(path), {.cookies = &jar}).str() == "hello") ++good;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(good, 20);
  EXPECT_EQ(server().Requests().size(), 20u);
}

// --- no text may split into a further header ---

TEST_F(HttpRequestTest, LineBreaksNeverSplitIntoFurtherHeaders) {
  struct Row {
    const char* label;
    Text headers;
    Text cookies;
    const char* refused;  // the header that must not arrive either
  };
  const Row rows[] = {
      {"LF in a header value", "X-A: 1\nX-Injected: yes", "", "X-A"},
      {"CR in a header value", "X-A: 1\rX-Injected: yes", "", "X-A"},
      {"CR LF in the cookie text", "", "a=1\r\nX-Injected: yes", "Cookie"},
      {"LF in the cookie text", "", "a=1\nX-Injected: yes", "Cookie"},
      {"LF in a header name", "X-\nInjected: yes", "", "X-"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    server().Clear();
    Text jar = row.cookies;
    int status = 0;
    HttpRequest(Url("/i"), {.cookies = &jar, .headers = row.headers, .status = &status});
    EXPECT_EQ(status, 200);
    ASSERT_EQ(server().Requests().size(), 1u);
    const RecordedRequest request = server().LastRequest();
    EXPECT_FALSE(request.HasHeader("X-Injected"));
    EXPECT_FALSE(request.HasHeader(row.refused));
    EXPECT_TRUE(request.HasHeader("User-Agent"));
  }
  // Through the URL (and the Referer made from it): no request goes out at all.
  server().Clear();
  int status = -1;
  HttpRequest(Text(server().Url("/i\r\nX-Injected: yes")), {.status = &status});
  EXPECT_EQ(status, 0);
  for (const RecordedRequest& request : server().Requests()) {
    EXPECT_FALSE(request.HasHeader("X-Injected"));
  }
}

// --- certificates ---

TEST_F(HttpRequestTest, CertificatesAreAlwaysChecked) {
  // The platform object was told to ignore certificate errors; this one never is.
  testing::LoopbackServer tlsServer({.tls = true});
  const Text url(tlsServer.Url("/secure"));
  int status = -1;
  const Bytes got = HttpRequest(url, {.status = &status});
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(tlsServer.Requests().empty());
  EXPECT_TRUE(HttpRequestCall(url).verifyCertificates);
}

}  // namespace
}  // namespace cangtou
