// What an operator watches: requests by route and status, how long answers
// take, poems by the kind of their lines, open connections. Counted with
// relaxed atomics from every server thread at once; read by /metrics.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "service/core/compose.h"

namespace cangtou::poemsvc {

// The paths counted apart; every other path is "other", so a scan of random
// paths cannot grow the metrics.
inline constexpr std::array<std::string_view, 9> kMetricRoutes = {
    "/",        "/fasong.php", "/api/poem", "/source", "/api/source",
    "/healthz", "/readyz",     "/metrics",  "other"};
// The statuses the service answers with; anything else is counted as "other".
inline constexpr std::array<int, 11> kMetricStatuses = {200, 400, 404, 405, 408, 413,
                                                        414, 431, 500, 503, 0};
// Upper bounds of the latency histogram, in microseconds (+Inf follows).
inline constexpr std::array<std::int64_t, 10> kLatencyBoundsUs = {25,   50,   100,   250,   500,
                                                                  1000, 2500, 10000, 50000, 250000};

struct ServiceMetrics {
  // target: the request target as it came (path and query), or "-" for a
  // request that could not be read.
  void CountRequest(std::string_view target, int status, std::chrono::microseconds took);
  void CountPoem(const Poem& poem);

  std::array<std::array<std::atomic<std::uint64_t>, kMetricStatuses.size()>, kMetricRoutes.size()>
      requests{};
  std::array<std::atomic<std::uint64_t>, kLatencyBoundsUs.size() + 1> latency{};  // not cumulative
  std::atomic<std::uint64_t> latencySumUs{0};
  std::atomic<std::uint64_t> poems{0};
  std::array<std::atomic<std::uint64_t>, 4> linesByKind{};  // indexed by LineSource
  std::atomic<std::int64_t> openConnections{0};
};

// The route a target is counted under: its path when it is one of
// kMetricRoutes, else "other". Example: "/fasong.php?w=..." -> 1.
std::size_t MetricRouteIndex(std::string_view target);

// The Prometheus text format (version 0.0.4) of everything counted so far;
// request counts that are still zero are left out.
std::string RenderMetrics(const ServiceMetrics& metrics);

}  // namespace cangtou::poemsvc
