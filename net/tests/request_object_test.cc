#include "net/request_object.h"

#include <gtest/gtest.h>

#include "net/tests/server_environment.h"
#include "text/codec.h"

namespace cangtou {
namespace {

using testing::ClosedPort;
using testing::RecordedRequest;
using testing::ScriptedResponse;
using testing::ServerEnvironment;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

class RequestObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerEnvironment::Reset();
    object_ = RequestObject::Create();
    ASSERT_TRUE(object_);
  }
  testing::LoopbackServer& server() { return ServerEnvironment::Main(); }
  testing::LoopbackServer& other() { return ServerEnvironment::Other(); }
  Text Url(std::string_view path) { return Text(server().Url(path)); }
  RequestObject& object() { return *object_; }

  void ExpectNoReadings() {
    EXPECT_TRUE(object().ResponseBody().empty());
    EXPECT_EQ(object().GetAllResponseHeaders(), "");
    EXPECT_EQ(object().Status(), 0);
  }

 private:
  std::unique_ptr<RequestObject> object_;
};

TEST_F(RequestObjectTest, CreationCanBeMadeToFailForTests) {
  {
    RequestObject::CreationFailureForTesting failure;
    EXPECT_EQ(RequestObject::Create(), nullptr);
  }
  EXPECT_NE(RequestObject::Create(), nullptr);
}

TEST_F(RequestObjectTest, HeadersRefusedUnlessTheyStayOneLine) {
  struct Row {
    Text name, value;
    bool accepted;
  };
  const Row rows[] = {
      {"X-A", "1", true},
      {"X-Empty", "", true},
      {"X-Odd", "a: b; c", true},
      {"", "v", false},
      {"X B", "v", false},
      {"X:B", "v", false},
      {"X\n", "v", false},
      {"名"_gbk, "v", false},
      {"X-Cr", "a\rX-Injected: 1", false},
      {"X-Lf", "a\nX-Injected: 1", false},
  };
  object().Open("GET", Url("/h"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name.str());
    EXPECT_EQ(object().SetRequestHeader(row.name, row.value), row.accepted);
  }
  object().Send(Bytes());
  EXPECT_EQ(object().Status(), 200);
  const RecordedRequest request = server().LastRequest();
  EXPECT_EQ(request.headerLines,
            (std::vector<std::string>{"Host: " + server().Authority(), "X-A: 1",
                                      "X-Empty:", "X-Odd: a: b; c"}));
}

TEST_F(RequestObjectTest, OpenStartsAFreshRequestButKeepsSettings) {
  server().Script("/from", {.status = 302, .headers = {{"Location", "/to"}}, .body = "moved"});
  object().SetOption(RequestOption::kEnableRedirects, 0);
  object().Open("GET", Url("/from"));
  object().SetRequestHeader("X-Once", "1");
  object().Send(Bytes());
  EXPECT_EQ(object().Status(), 302);
  EXPECT_TRUE(server().LastRequest().HasHeader("X-Once"));

  object().Open("GET", Url("/from"));
  // Readings of the last request are gone as soon as a new one opens.
  EXPECT_EQ(object().Status(), 0);
  object().Send(Bytes());
  EXPECT_EQ(object().Status(), 302);
  EXPECT_FALSE(server().LastRequest().HasHeader("X-Once"));
  EXPECT_EQ(object().GetOption(RequestOption::kEnableRedirects), 0);
}

TEST_F(RequestObjectTest, NothingOfOneRequestCarriesIntoTheNext) {
  struct Step {
    Text verb, path, body;
    const char* expectedBody;  // what the object reads back
  };
  const Step steps[] = {
      {"POST", "/a", "x=1", "hello"}, {"GET", "/auth", "", "denied"}, {"HEAD", "/b", "", ""},
      {"GET", "/c", "", "hello"},     {"DELETE", "/d", "", "hello"},  {"GET", "/e", "", "hello"},
      {"PUT", "/f", "put", "hello"},  {"OPTIONS", "/g", "", "hello"}, {"POST", "/h", "", "hello"},
      {"GET", "/i", "", "hello"},
  };
  bool first = true;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.verb.str() + " " + step.path.str());
    server().Clear();
    server().Script(
        "/auth",
        {.status = 401, .headers = {{"WWW-Authenticate", "Basic realm=\"r\""}}, .body = "denied"});
    object().Open(step.verb, Url(step.path.view()));
    if (first) {
      object().SetRequestHeader("X-First", "1");
      object().SetCredentials("u", "p", 0);
      first = false;
    }
    object().Send(step.body);
    EXPECT_EQ(object().ResponseBody().str(), step.expectedBody);
    const std::vector<RecordedRequest> requests = server().Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, step.verb.str());
    EXPECT_EQ(requests[0].target, step.path.str());
    EXPECT_EQ(requests[0].body, step.body.str());
    const bool sized = !step.body.empty() || step.verb == "POST" || step.verb == "PUT";
    EXPECT_EQ(requests[0].HasHeader("Content-Length"), sized);
    if (step.path != "/a") {
      EXPECT_FALSE(requests[0].HasHeader("X-First"));
      EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    }
  }
}

TEST_F(RequestObjectTest, FailuresLeaveEmptyReadingsAndSayWhy) {
  server().Script("/loop", {.status = 302, .headers = {{"Location", "/loop"}}, .body = "x"});
  server().Script("/file", {.status = 302, .headers = {{"Location", "file:///etc/passwd"}}});
  struct Row {
    const char* label;
    Text verb, url;
    RequestError::Kind kind;
  };
  const Row rows[] = {
      {"refused", "GET", Text("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"),
       RequestError::Kind::kCannotConnect},
      {"bad verb", "GE T", Url("/"), RequestError::Kind::kNotOpened},
      {"redirect loop", "GET", Url("/loop"), RequestError::Kind::kTooManyRedirects},
      {"other scheme", "GET", "file:///etc/passwd", RequestError::Kind::kOther},
      {"redirect to another scheme", "GET", Url("/file"), RequestError::Kind::kOther},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A good response first, so stale readings would show.
    object().Open("GET", Url("/"));
    object().Send(Bytes());
    ASSERT_EQ(object().Status(), 200);

    object().Open(row.verb, row.url);
    object().Send(Bytes());
    ExpectNoReadings();
    EXPECT_EQ(object().LastError().kind, row.kind) << object().LastError().detail;
  }
  object().Open("GET", Url("/"));
  object().Send(Bytes());
  EXPECT_EQ(object().LastError().kind, RequestError::Kind::kNone);
}

TEST_F(RequestObjectTest, SendWithoutOpen) {
  object().Send(Bytes(std::string("x")));
  ExpectNoReadings();
  EXPECT_EQ(object().LastError().kind, RequestError::Kind::kNotOpened);
  EXPECT_TRUE(server().Requests().empty());
}

TEST_F(RequestObjectTest, ServerCredentialsAnswerTheServersChallenge) {
  server().Script(
      "/auth",
      {.status = 401, .headers = {{"WWW-Authenticate", "Basic realm=\"r\""}}, .body = "denied"});
  object().Open("GET", Url("/auth"));
  EXPECT_TRUE(object().SetCredentials("u", "p", 0));
  object().Send(Bytes());
  const std::vector<RecordedRequest> requests = server().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].HasHeader("Authorization"));
  EXPECT_EQ(requests[1].Header("Authorization"), "Basic dTpw");
  EXPECT_EQ(object().Status(), 401);

  object().Open("GET", Url("/auth"));
  EXPECT_FALSE(object().SetCredentials("u", "p", 2));
}

TEST_F(RequestObjectTest, ProxyCredentialsAnswerTheProxysChallenge) {
  other().Script(
      "/",
      {.status = 407, .headers = {{"Proxy-Authenticate", "Basic realm=\"p\""}}, .body = "denied"});
  object().SetProxy(ProxySetting::kNamed, Text(other().Authority()));
  object().Open("GET", "http://origin.invalid/");
  EXPECT_TRUE(object().SetCredentials("u", "p", 1));
  object().Send(Bytes());
  const std::vector<RecordedRequest> requests = other().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].HasHeader("Proxy-Authorization"));
  EXPECT_EQ(requests[1].Header("Proxy-Authorization"), "Basic dTpw");
  EXPECT_EQ(object().Status(), 407);

  // The proxy stays set for the next request; a direct setting drops it.
  object().Open("GET", Url("/direct"));
  object().Send(Bytes());
  EXPECT_EQ(other().LastRequest().target, server().Url("/direct"));
  object().SetProxy(ProxySetting::kDirect);
  object().Open("GET", Url("/direct"));
  object().Send(Bytes());
  EXPECT_EQ(server().LastRequest().target, "/direct");
}

TEST_F(RequestObjectTest, TextBodyGoesOutAsItsBytes) {
  object().Open("POST", Url("/t"));
  object().Send("诗"_gbk);
  EXPECT_EQ(server().LastRequest().body, "诗"_gbk.str());
  EXPECT_EQ(object().Status(), 200);
}

}  // namespace
}  // namespace cangtou
