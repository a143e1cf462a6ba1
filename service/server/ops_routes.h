// The operator's paths, answered beside the poem routes (Respond) but apart
// from them: GET /healthz (the process answers), /readyz (it can serve a poem
// now), /metrics (Prometheus text). Plain functions, tested without a server.
#pragma once

#include <optional>
#include <string_view>

#include "service/server/metrics.h"
#include "service/server/routes.h"

namespace cangtou::poemsvc {

struct OpsState {
  const ServiceMetrics& metrics;
  // Whether the service takes new work: false once it is draining to stop.
  bool accepting = true;
  // Composes a poem without counting it: /readyz asks for one to prove the
  // index is open and answering.
  const Composer& compose;
};

// The answer for an operator's path, or nullopt for any other path (the
// caller then asks Respond). /readyz is 503 while draining or when no poem
// comes; other methods than GET and HEAD get 405.
std::optional<Reply> RespondOps(std::string_view method, std::string_view target,
                                const OpsState& state);

}  // namespace cangtou::poemsvc
