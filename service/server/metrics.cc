/*
 * Counts requests, latencies, composed poems and open connections in atomic counters, and renders
 * them in the Prometheus text format. CountRequest and CountPoem may run on several server threads
 * at once. Each counter is an independent total, so relaxed atomics suffice. RenderMetrics reads
 * them the same way, so one rendering may mix counts taken at slightly different moments.
 */
#include "service/server/metrics.h"

#include <algorithm>
#include <cstdio>

#include "service/server/routes.h"

namespace cangtou::poemsvc {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// Label names for linesByKind, indexed by the numeric value of PoemLine::source, so their order
// must follow that value.
constexpr std::array<std::string_view, 4> kLineKinds = {"verbatim", "variant", "trimmed",
                                                        "adapted"};

// Searches every entry but the last; a status not found maps to the last index, the catch-all
// slot.
std::size_t StatusIndex(int status) {
  const auto* it = std::find(kMetricStatuses.begin(), kMetricStatuses.end() - 1, status);
  return static_cast<std::size_t>(it - kMetricStatuses.begin());
}

// Microseconds to seconds with six decimals, e.g. 1500 gives "0.001500".
std::string Seconds(std::int64_t us) {
  char s[32];
  std::snprintf(s, sizeof s, "%.6f", static_cast<double>(us) / 1e6);
  return s;
}

}  // namespace

// Same catch-all scheme as StatusIndex, and the query is cut off, so "/api/poem?name=x" counts
// under "/api/poem" and an unknown path gets the last index.
std::size_t MetricRouteIndex(std::string_view target) {
  target = OriginForm(target);  // a proxy may send the absolute form; only the path counts
  const std::string_view path = target.substr(0, target.find('?'));
  const auto* it = std::find(kMetricRoutes.begin(), kMetricRoutes.end() - 1, path);
  return static_cast<std::size_t>(it - kMetricRoutes.begin());
}

void ServiceMetrics::CountRequest(std::string_view target, int status,
                                  std::chrono::microseconds took) {
  requests[MetricRouteIndex(target)][StatusIndex(status)].fetch_add(1, kRelaxed);
  const std::int64_t us = took.count();
  // lower_bound picks the first bound not below us, so a value equal to a bound counts in that
  // bucket; a value above every bound gets index kLatencyBoundsUs.size(), the extra slot that
  // latency must have and RenderMetrics labels "+Inf".
  const auto* bound = std::lower_bound(kLatencyBoundsUs.begin(), kLatencyBoundsUs.end(), us);
  latency[static_cast<std::size_t>(bound - kLatencyBoundsUs.begin())].fetch_add(1, kRelaxed);
  // A negative duration is clamped to 0 so the unsigned sum cannot wrap.
  latencySumUs.fetch_add(static_cast<std::uint64_t>(std::max<std::int64_t>(us, 0)), kRelaxed);
}

void ServiceMetrics::CountPoem(const Poem& poem) {
  poems.fetch_add(1, kRelaxed);
  for (const PoemLine& line : poem.lines) {
    linesByKind[static_cast<std::size_t>(line.source)].fetch_add(1, kRelaxed);
  }
}

std::string RenderMetrics(const ServiceMetrics& m) {
  std::string out;
  auto line = [&out](const std::string& name, std::uint64_t value) {
    out += name + " " + std::to_string(value) + "\n";
  };

  out +=
      "# HELP cangtou_http_requests_total Requests answered, by route and status.\n"
      "# TYPE cangtou_http_requests_total counter\n";
  for (std::size_t r = 0; r < kMetricRoutes.size(); ++r) {
    for (std::size_t s = 0; s < kMetricStatuses.size(); ++s) {
      const std::uint64_t n = m.requests[r][s].load(kRelaxed);
      // Route and status pairs never seen are left out of the output.
      if (n == 0) continue;
      const std::string status =
          kMetricStatuses[s] == 0 ? "other" : std::to_string(kMetricStatuses[s]);
      line("cangtou_http_requests_total{route=\"" + std::string(kMetricRoutes[r]) + "\",status=\"" +
               status + "\"}",
           n);
    }
  }

  out +=
      "# HELP cangtou_http_request_duration_seconds From a request read in full to its answer "
      "made.\n"
      "# TYPE cangtou_http_request_duration_seconds histogram\n";
  // Buckets are cumulative: each le line reports every request at or below its bound. The final
  // "+Inf" line therefore equals the total, which is reused as _count.
  std::uint64_t cumulative = 0;
  for (std::size_t b = 0; b < m.latency.size(); ++b) {
    cumulative += m.latency[b].load(kRelaxed);
    const std::string le = b < kLatencyBoundsUs.size() ? Seconds(kLatencyBoundsUs[b]) : "+Inf";
    line("cangtou_http_request_duration_seconds_bucket{le=\"" + le + "\"}", cumulative);
  }
  out += "cangtou_http_request_duration_seconds_sum " +
         Seconds(static_cast<std::int64_t>(m.latencySumUs.load(kRelaxed))) + "\n";
  line("cangtou_http_request_duration_seconds_count", cumulative);

  out +=
      "# HELP cangtou_poems_total Poems composed.\n"
      "# TYPE cangtou_poems_total counter\n";
  line("cangtou_poems_total", m.poems.load(kRelaxed));
  out +=
      "# HELP cangtou_poem_lines_total Lines of composed poems, by where they came from.\n"
      "# TYPE cangtou_poem_lines_total counter\n";
  for (std::size_t k = 0; k < kLineKinds.size(); ++k) {
    line("cangtou_poem_lines_total{kind=\"" + std::string(kLineKinds[k]) + "\"}",
         m.linesByKind[k].load(kRelaxed));
  }

  out +=
      "# HELP cangtou_open_connections Client connections open now.\n"
      "# TYPE cangtou_open_connections gauge\n";
  // A gauge read at this moment; it may differ from the request counts above, which were read
  // earlier.
  out += "cangtou_open_connections " + std::to_string(m.openConnections.load(kRelaxed)) + "\n";
  return out;
}

}  // namespace cangtou::poemsvc
