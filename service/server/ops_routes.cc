/*
 * Answers the operator's paths apart from the poem routes: the target is mapped through the metric
 * route table, any other path goes back to the caller as nullopt, and readiness is proved by
 * composing a real poem with the shared composer.
 */
#include "service/server/ops_routes.h"

#include <exception>

namespace cangtou::poemsvc {
namespace {

constexpr std::string_view kText = "text/plain; charset=utf-8";
constexpr std::string_view kMetricsType = "text/plain; version=0.0.4; charset=utf-8";

Reply Plain(int status, std::string body) {
  return {status, std::string(kText), std::move(body), {}};
}

// A poem on one common character, asked the way the program asks.
bool CanCompose(const Composer& compose) {
  try {
    // A fixed name and seed, so every probe asks for the same poem; fewer than four lines counts
    // as not ready.
    const Poem poem = compose({.name = U"诗", .seed = 1});
    return poem.lines.size() >= 4;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::optional<Reply> RespondOps(std::string_view method, std::string_view target,
                                const OpsState& state) {
  const std::size_t route = MetricRouteIndex(target);
  const std::string_view path = kMetricRoutes[route];
  // The route index drops the query, so "/metrics?x=1" is still answered here; other paths return
  // before the method check.
  if (path != "/healthz" && path != "/readyz" && path != "/metrics") return std::nullopt;
  if (method != "GET" && method != "HEAD") {
    Reply r = Plain(405, "GET or HEAD only\n");
    r.allow = "GET, HEAD";
    return r;
  }
  if (path == "/healthz") return Plain(200, "ok\n");
  if (path == "/readyz") {
    // Draining is checked first, so no poem is composed once the service stops taking work.
    if (!state.accepting) return Plain(503, "draining\n");
    if (!CanCompose(state.compose)) return Plain(503, "cannot compose\n");
    return Plain(200, "ready\n");
  }
  return Reply{200, std::string(kMetricsType), RenderMetrics(state.metrics), {}};
}

}  // namespace cangtou::poemsvc
