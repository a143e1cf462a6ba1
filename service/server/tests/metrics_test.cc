/*
 * Tests the metrics module by its visible results. MetricRouteIndex maps a request target to a
 * slot in kMetricRoutes. ServiceMetrics gathers counts of requests by route and status, latencies,
 * poems by kind of line, and open connections. RenderMetrics turns those counts into text. Each
 * test fills a fresh ServiceMetrics, renders it, and searches the text for whole lines with their
 * trailing newline, so any change to a name, a label order or number formatting shows up here.
 */
#include "service/server/metrics.h"

#include <gtest/gtest.h>

#include <string>

namespace cangtou::poemsvc {
namespace {

using namespace std::chrono_literals;

// The query string is dropped before matching, and a proxy's absolute form is reduced to its path.
// Only an exact known path gets its own slot. A longer name sharing a prefix ("/metricsx",
// "/sources"), an extra path segment, "-" and the empty target all fall to "other".
TEST(MetricRouteIndex, CountsKnownPathsApartAndTheRestAsOther) {
  const struct {
    const char* target;
    std::string_view route;
  } rows[] = {
      {"/", "/"},
      {"/?x=1", "/"},
      {"/fasong.php?w=%u5F20%20&num=7&type=1&yayuntype=3", "/fasong.php"},
      {"/api/poem?name=x", "/api/poem"},
      {"/healthz", "/healthz"},
      {"/readyz", "/readyz"},
      {"/metrics", "/metrics"},
      {"/source?poem=12", "/source"},
      {"/api/source?poem=12", "/api/source"},
      {"/sources?poem=12", "other"},
      {"http://example.org/fasong.php?w=1", "/fasong.php"},  // a proxy's absolute form
      {"/fasong.php/extra", "other"},
      {"/metricsx", "other"},
      {"-", "other"},
      {"", "other"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    // The test compares the route names the index selects, not the indexes themselves, so
    // reordering kMetricRoutes does not break it.
    EXPECT_EQ(kMetricRoutes[MetricRouteIndex(row.target)], row.route);
  }
}

TEST(RenderMetrics, CountsRequestsByRouteAndStatus) {
  ServiceMetrics m;
  m.CountRequest("/fasong.php?w=1", 200, 80us);
  m.CountRequest("/fasong.php?w=2", 200, 80us);
  m.CountRequest("/fasong.php", 400, 10us);
  m.CountRequest("/nowhere", 404, 10us);
  // The "-" target goes to route "other", and 299 goes to status "other", so this request lands in
  // the "other"/"other" cell checked below.
  m.CountRequest("-", 299, 10us);  // a status without its own slot
  const std::string text = RenderMetrics(m);
  for (const char* expected : {
           "cangtou_http_requests_total{route=\"/fasong.php\",status=\"200\"} 2\n",
           "cangtou_http_requests_total{route=\"/fasong.php\",status=\"400\"} 1\n",
           "cangtou_http_requests_total{route=\"other\",status=\"404\"} 1\n",
           "cangtou_http_requests_total{route=\"other\",status=\"other\"} 1\n",
           "# TYPE cangtou_http_requests_total counter\n",
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
  }
  // A route whose counts are all zero produces no line, so /api/poem, never counted here, must not
  // appear at all.
  EXPECT_EQ(text.find("route=\"/api/poem\""), std::string::npos);  // zero counts are left out
}

// Buckets are cumulative and each bound includes its own value (le).
TEST(RenderMetrics, LatencyHistogramIsCumulative) {
  ServiceMetrics m;
  // Worked through: the 0.000025 bound holds 10 and 25 µs (2), 0.00005 adds 26 µs (3), 0.001 adds
  // 1000 µs (4), and only +Inf takes the 3 s request (5). The sum is 10+25+26+1000+3,000,000 µs =
  // 3.001061 s.
  for (std::chrono::microseconds took : {10us, 25us, 26us, 1000us, 3'000'000us})
    m.CountRequest("/", 200, took);
  const std::string text = RenderMetrics(m);
  for (const char* expected : {
           "cangtou_http_request_duration_seconds_bucket{le=\"0.000025\"} 2\n",
           "cangtou_http_request_duration_seconds_bucket{le=\"0.000050\"} 3\n",
           "cangtou_http_request_duration_seconds_bucket{le=\"0.000500\"} 3\n",
           "cangtou_http_request_duration_seconds_bucket{le=\"0.001000\"} 4\n",
           "cangtou_http_request_duration_seconds_bucket{le=\"0.250000\"} 4\n",
           "cangtou_http_request_duration_seconds_bucket{le=\"+Inf\"} 5\n",
           "cangtou_http_request_duration_seconds_sum 3.001061\n",
           "cangtou_http_request_duration_seconds_count 5\n",
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
  }
}

TEST(RenderMetrics, PoemsByKindOfLineAndOpenConnections) {
  ServiceMetrics m;
  Poem poem;
  for (LineSource s :
       {LineSource::kVerbatim, LineSource::kVerbatim, LineSource::kTrimmed, LineSource::kAdapted}) {
    poem.lines.push_back({.source = s});
  }
  // The first poem brings four lines and the second one line, giving two poems, two verbatim lines
  // and one each of variant, trimmed and adapted.
  m.CountPoem(poem);
  m.CountPoem({.lines = {{.source = LineSource::kVariant}}});
  // openConnections is set directly rather than counted, and it is rendered as a gauge.
  m.openConnections = 3;
  const std::string text = RenderMetrics(m);
  for (const char* expected : {
           "cangtou_poems_total 2\n",
           "cangtou_poem_lines_total{kind=\"verbatim\"} 2\n",
           "cangtou_poem_lines_total{kind=\"variant\"} 1\n",
           "cangtou_poem_lines_total{kind=\"trimmed\"} 1\n",
           "cangtou_poem_lines_total{kind=\"adapted\"} 1\n",
           "# TYPE cangtou_open_connections gauge\ncangtou_open_connections 3\n",
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
  }
}

}  // namespace
}  // namespace cangtou::poemsvc
