/*
 * Tests RespondOps. It answers the operator paths /healthz, /readyz and /metrics, and returns
 * nothing for any other path so the poem routes can handle it. Each call is given the metrics,
 * whether the server is accepting, and a Composer. There are two composers: one makes the fake
 * poem and one always throws. Together they show that readiness depends on being able to compose a
 * poem, while liveness does not.
 */
#include "service/server/ops_routes.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "service/server/tests/fake_composer.h"

namespace cangtou::poemsvc {
namespace {

const Composer kComposes = testing::FakePoem;
// Throws on every call, standing for a composer with nothing to compose from. /readyz must turn
// this into a 503, not an escaped exception.
const Composer kFails = [](const PoemRequest&) -> Poem { throw std::runtime_error("no index"); };

TEST(RespondOps, AnswersTheOperatorsPaths) {
  ServiceMetrics metrics;
  // One counted request gives the /metrics row a known line to look for in the body.
  metrics.CountRequest("/fasong.php", 200, std::chrono::microseconds(5));
  const struct {
    const char* name;
    const char* method;
    const char* target;
    bool accepting;
    const Composer* compose;
    int status;
    const char* bodyHas;
  } rows[] = {
      {"alive", "GET", "/healthz", true, &kComposes, 200, "ok"},
      {"alive while draining", "GET", "/healthz", false, &kComposes, 200, "ok"},
      {"alive without an index", "GET", "/healthz", true, &kFails, 200, "ok"},
      {"ready", "GET", "/readyz", true, &kComposes, 200, "ready"},
      {"ready with a query", "GET", "/readyz?verbose=1", true, &kComposes, 200, "ready"},
      {"not ready while draining", "GET", "/readyz", false, &kComposes, 503, "draining"},
      {"not ready when no poem comes", "GET", "/readyz", true, &kFails, 503, "cannot compose"},
      {"metrics", "GET", "/metrics", true, &kComposes, 200,
       "cangtou_http_requests_total{route=\"/fasong.php\",status=\"200\"} 1"},
      {"HEAD", "HEAD", "/metrics", true, &kComposes, 200, "cangtou_poems_total"},
      {"POST", "POST", "/healthz", true, &kComposes, 405, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto reply =
        RespondOps(row.method, row.target,
                   {.metrics = metrics, .accepting = row.accepting, .compose = *row.compose});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, row.status);
    // The POST row's empty bodyHas matches any body, because find of an empty string returns 0.
    EXPECT_NE(reply->body.find(row.bodyHas), std::string::npos) << reply->body;
    EXPECT_TRUE(reply->contentType.starts_with("text/plain")) << reply->contentType;
    // Only a 405 carries an Allow header, listing GET and HEAD.
    EXPECT_EQ(reply->allow, row.status == 405 ? "GET, HEAD" : "");
  }
}

TEST(RespondOps, LeavesEveryOtherPathToThePoemRoutes) {
  ServiceMetrics metrics;
  // "/healthz/x" shows that the match is on the whole path, not on a prefix.
  for (const char* target : {"/", "/fasong.php?w=1", "/api/poem?name=x", "/healthz/x", "/nope"}) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(RespondOps("GET", target, {.metrics = metrics, .compose = kComposes}));
  }
}

}  // namespace
}  // namespace cangtou::poemsvc
