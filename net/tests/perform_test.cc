#include <gtest/gtest.h>

#include "net/curl_library.h"
#include "net/http_call.h"
#include "testsupport/server_environment.h"
#include "text/codec.h"

namespace cangtou {
namespace {

using Kind = HttpError::Kind;
using testing::ClosedPort;
using testing::RecordedRequest;
using testing::ScriptedResponse;
using testing::ServerEnvironment;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

class PerformTest : public testing::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    connection_ = HttpConnection::Open();
    ASSERT_TRUE(connection_);
  }
  HttpConnection& connection() { return *connection_; }

 private:
  std::unique_ptr<HttpConnection> connection_;
};

void ExpectEmptyFailure(const HttpResponse& response, Kind kind) {
  EXPECT_EQ(response.error.kind, kind) << response.error.detail;
  EXPECT_EQ(response.status, 0);
  EXPECT_TRUE(response.headers.empty());
  EXPECT_TRUE(response.body.empty());
  EXPECT_TRUE(response.newCookies.empty());
}

// No connection without libcurl, nor when it gives no handle.
TEST_F(PerformTest, OpenFailsWithoutALibraryOrAHandle) {
  EXPECT_EQ(HttpConnection::Open(nullptr), nullptr);
  curl::Library noHandles = curl::Loaded();
  noHandles.easyInit = []() -> CURL* { return nullptr; };
  EXPECT_EQ(HttpConnection::Open(&noHandles), nullptr);
  EXPECT_NE(HttpConnection::Open(), nullptr);
  EXPECT_EQ(server().Requests().size(), 0u);
}

TEST_F(PerformTest, ReadsStatusHeadersBodyAndCookies) {
  server().Script("/r", {.status = 201,
                         .headers = {{"Set-Cookie", "a=1; path=/"},
                                     {"set-cookie", "lower=2"},
                                     {"Set-Cookie", " b=2 "},
                                     {"X-Spaced", "  v  "}},
                         .body = std::string("x\0y", 3)});
  const HttpResponse response = Perform({.url = server().Url("/r")}, connection());
  EXPECT_FALSE(response.error);
  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(response.body.str(), std::string("x\0y", 3));
  EXPECT_EQ(response.headers, (HttpHeaders{{"Set-Cookie", "a=1; path=/"},
                                           {"set-cookie", "lower=2"},
                                           {"Set-Cookie", "b=2"},
                                           {"X-Spaced", "v"},
                                           {"Content-Length", "3"}}));
  EXPECT_EQ(response.newCookies, (std::vector<Text>{"a=1", "b=2"}));
}

TEST_F(PerformTest, HeadersGoOutAsOneLineEachOrTheCallFails) {
  struct Row {
    HttpHeader header;
    bool sendable;
  };
  const Row rows[] = {
      {{"X-A", "1"}, true},
      {{"X-Empty", ""}, true},
      {{"X-Odd", "a: b; c"}, true},
      {{"", "v"}, false},
      {{"X B", "v"}, false},
      {{"X:B", "v"}, false},
      {{"X\n", "v"}, false},
      {{"名"_gbk.str(), "v"}, false},
      {{"X-Cr", "a\rX-Injected: 1"}, false},
      {{"X-Lf", "a\nX-Injected: 1"}, false},
  };
  HttpHeaders sendable;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.header.name);
    EXPECT_EQ(IsSendable(row.header), row.sendable);
    if (row.sendable) {
      sendable.push_back(row.header);
      continue;
    }
    server().Clear();
    const HttpResponse refused = Perform(
        {.url = server().Url("/h"), .headers = {{"X-Fine", "1"}, row.header}}, connection());
    ExpectEmptyFailure(refused, Kind::kInvalidCall);
    EXPECT_TRUE(server().Requests().empty());
  }
  const HttpResponse response =
      Perform({.url = server().Url("/h"), .headers = sendable}, connection());
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(server().LastRequest().headerLines,
            (std::vector<std::string>{"Host: " + server().Authority(), "X-A: 1",
                                      "X-Empty:", "X-Odd: a: b; c"}));
}

TEST_F(PerformTest, NothingOfOneCallCarriesIntoTheNext) {
  struct Step {
    HttpMethod method;
    std::string path, body;
    const char* expectedBody;
  };
  const Step steps[] = {
      {HttpMethod::kPost, "/a", "x=1", "hello"},
      {HttpMethod::kGet, "/auth", "", "denied"},
      {HttpMethod::kHead, "/b", "", ""},
      {HttpMethod::kGet, "/c", "", "hello"},
      {HttpMethod::kDelete, "/d", "", "hello"},
      {HttpMethod::kGet, "/e", "", "hello"},
      {HttpMethod::kPut, "/f", "put", "hello"},
      {HttpMethod::kOptions, "/g", "", "hello"},
      {HttpMethod::kPost, "/h", "", "hello"},
      {HttpMethod::kGet, "/i", "", "hello"},
      {HttpMethod::kPut, "/j", "诗"_gbk.str(), "hello"},
  };
  bool first = true;
  for (const Step& step : steps) {
    const std::string verb(VerbOf(step.method));
    SCOPED_TRACE(verb + " " + step.path);
    server().Clear();
    server().Script(
        "/auth",
        {.status = 401, .headers = {{"WWW-Authenticate", "Basic realm=\"r\""}}, .body = "denied"});
    HttpCall call{.method = step.method, .url = server().Url(step.path), .body = step.body};
    if (first) {
      call.headers = {{"X-First", "1"}};
      call.credentials = HttpCredentials{"u", "p", CredentialTarget::kServer};
      first = false;
    }
    const HttpResponse response = Perform(call, connection());
    EXPECT_EQ(response.body.str(), step.expectedBody);
    const std::vector<RecordedRequest> requests = server().Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, verb);
    EXPECT_EQ(requests[0].target, step.path);
    EXPECT_EQ(requests[0].body, step.body);
    const bool sized = !step.body.empty() || verb == "POST" || verb == "PUT";
    EXPECT_EQ(requests[0].HasHeader("Content-Length"), sized);
    if (step.path != "/a") {
      EXPECT_FALSE(requests[0].HasHeader("X-First"));
      EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    }
  }
}

TEST_F(PerformTest, FailuresSayWhy) {
  server().Script("/loop", {.status = 302, .headers = {{"Location", "/loop"}}, .body = "x"});
  server().Script("/file", {.status = 302, .headers = {{"Location", "file:///etc/passwd"}}});
  server().Script("/big", {.status = 200, .headers = {}, .body = std::string(2000, 'b')});
  server().Script("/silent", {.mode = ScriptedResponse::Mode::kSilent});
  testing::LoopbackServer tlsServer({.tls = true});
  const HttpTimeouts quick{500, 500, 500, 500};
  struct Row {
    const char* label;
    HttpCall call;
    Kind kind;
  };
  const Row rows[] = {
      {"refused",
       {.url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"},
       Kind::kConnect},
      {"redirect loop", {.url = server().Url("/loop")}, Kind::kTooManyRedirects},
      {"other scheme", {.url = "file:///etc/passwd"}, Kind::kInvalidCall},
      {"redirect to another scheme", {.url = server().Url("/file")}, Kind::kInvalidCall},
      {"line break in the URL", {.url = server().Url("/i\r\nX-Injected: yes")}, Kind::kInvalidCall},
      {"body over the cap", {.url = server().Url("/big"), .maxBodyBytes = 1999}, Kind::kTooLarge},
      {"silent server", {.url = server().Url("/silent"), .timeouts = quick}, Kind::kTimedOut},
      {"certificate nobody signed", {.url = tlsServer.Url("/secure")}, Kind::kTls},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A good response first on the same connection, so stale readings would show.
    ASSERT_EQ(Perform({.url = server().Url("/")}, connection()).status, 200);
    ExpectEmptyFailure(Perform(row.call, connection()), row.kind);
    EXPECT_FALSE(ErrorKindName(row.kind).empty());
  }
  EXPECT_TRUE(tlsServer.Requests().empty());
  const HttpResponse good = Perform({.url = server().Url("/")}, connection());
  EXPECT_FALSE(good.error);

  // A body of exactly the cap arrives; a caller that asks may skip the certificate check.
  EXPECT_EQ(Perform({.url = server().Url("/big"), .maxBodyBytes = 2000}).body.size(), 2000u);
  const HttpResponse unchecked =
      Perform({.url = tlsServer.Url("/secure"), .verifyCertificates = false});
  EXPECT_EQ(unchecked.status, 200);
  EXPECT_EQ(unchecked.body.str(), "hello");
}

TEST_F(PerformTest, ServerCredentialsAnswerTheServersChallenge) {
  server().Script(
      "/auth",
      {.status = 401, .headers = {{"WWW-Authenticate", "Basic realm=\"r\""}}, .body = "denied"});
  const HttpResponse response =
      Perform({.url = server().Url("/auth"),
               .credentials = HttpCredentials{"u", "p", CredentialTarget::kServer}},
              connection());
  const std::vector<RecordedRequest> requests = server().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].HasHeader("Authorization"));
  EXPECT_EQ(requests[1].Header("Authorization"), "Basic dTpw");
  EXPECT_EQ(response.status, 401);
}

TEST_F(PerformTest, ProxyCredentialsAnswerTheProxysChallenge) {
  other().Script(
      "/",
      {.status = 407, .headers = {{"Proxy-Authenticate", "Basic realm=\"p\""}}, .body = "denied"});
  const HttpResponse response = Perform({.url = "http://origin.invalid/",
                                         .proxy = other().Authority(),
                                         .credentials = HttpCredentials{"u", "p"}},
                                        connection());
  const std::vector<RecordedRequest> requests = other().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].HasHeader("Proxy-Authorization"));
  EXPECT_EQ(requests[1].Header("Proxy-Authorization"), "Basic dTpw");
  EXPECT_EQ(response.status, 407);

  // The proxy is the call's own: the next call on the connection goes direct.
  EXPECT_EQ(Perform({.url = server().Url("/direct")}, connection()).status, 200);
  EXPECT_EQ(server().LastRequest().target, "/direct");
  EXPECT_EQ(other().Requests().size(), 2u);
}

// A redirect to another port once kept the first server's Host header.
TEST_F(PerformTest, RedirectToAnotherOriginSendsItsOwnHostAndNoSecrets) {
  other().Script("/landed", {.status = 200, .headers = {}, .body = "there"});
  server().Script("/away", {.status = 302, .headers = {{"Location", other().Url("/landed")}}});
  server().Script("/near", {.status = 302, .headers = {{"Location", "/stay"}}});
  const HttpHeaders headers = {{"Host", server().Authority()},
                               {"Cookie", "secret=1"},
                               {"Authorization", "Basic c2VjcmV0OnNlY3JldA=="},
                               {"X-Plain", "1"}};
  ASSERT_NE(server().Port(), other().Port());

  const HttpResponse away = Perform({.url = server().Url("/away"), .headers = headers});
  EXPECT_EQ(away.body.str(), "there");
  const RecordedRequest landed = other().LastRequest();
  EXPECT_EQ(landed.target, "/landed");
  EXPECT_EQ(landed.Header("Host"), other().Authority());
  EXPECT_FALSE(landed.HasHeader("Cookie"));
  EXPECT_FALSE(landed.HasHeader("Authorization"));
  EXPECT_EQ(landed.Header("X-Plain"), "1");

  // On the same origin everything stays, the Host as given.
  EXPECT_EQ(Perform({.url = server().Url("/near"), .headers = headers}).status, 200);
  const RecordedRequest stayed = server().LastRequest();
  EXPECT_EQ(stayed.target, "/stay");
  EXPECT_EQ(stayed.HeaderNames(),
            (std::vector<std::string>{"Host", "Cookie", "Authorization", "X-Plain"}));
  EXPECT_EQ(stayed.Header("Host"), server().Authority());
}

TEST_F(PerformTest, RedirectsChangeTheMethodAsBrowsersDo) {
  struct Row {
    HttpMethod method;
    int status;
    const char* verbAfter;
    bool bodyAfter;
  };
  const Row rows[] = {
      {HttpMethod::kPost, 301, "GET", false}, {HttpMethod::kPost, 302, "GET", false},
      {HttpMethod::kPost, 303, "GET", false}, {HttpMethod::kPut, 303, "GET", false},
      {HttpMethod::kPut, 302, "PUT", true},   {HttpMethod::kPost, 307, "POST", true},
      {HttpMethod::kPost, 308, "POST", true}, {HttpMethod::kHead, 303, "HEAD", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(VerbOf(row.method)) + " " + std::to_string(row.status));
    server().Clear();
    server().Script("/from", {.status = row.status, .headers = {{"Location", "/to"}}});
    const HttpResponse response =
        Perform({.method = row.method, .url = server().Url("/from"), .body = "b=1"}, connection());
    EXPECT_EQ(response.status, 200);
    const RecordedRequest after = server().LastRequest();
    EXPECT_EQ(after.target, "/to");
    EXPECT_EQ(after.method, row.verbAfter);
    EXPECT_EQ(after.body, row.bodyAfter ? "b=1" : "");
  }
  // Not followed when told, and never for 304.
  server().Script("/same", {.status = 304, .headers = {{"Location", "/to"}}});
  EXPECT_EQ(Perform({.url = server().Url("/same")}, connection()).status, 304);
  server().Script("/from", {.status = 302, .headers = {{"Location", "/to"}}, .body = "moved"});
  const HttpResponse kept = Perform({.url = server().Url("/from"), .followRedirects = false});
  EXPECT_EQ(kept.status, 302);
  EXPECT_EQ(kept.body.str(), "moved");
}

}  // namespace
}  // namespace cangtou
