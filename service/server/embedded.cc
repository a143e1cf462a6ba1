/*
 * Opens a verse index and serves it over HTTP. StartPoemService fills a heap Parts with the index,
 * the metrics and a draining flag, starts an HttpServer whose handler reads those parts by
 * reference, and only then moves Parts into a PoemService. The service forwards port, Drain and
 * Stop to the server. Each request is offered to the ops routes first, then the source routes,
 * then the poem routes.
 */
#include "service/server/embedded.h"

#include <atomic>
#include <optional>

#include "service/core/compose.h"
#include "service/core/verse_index.h"
#include "service/server/http_server.h"
#include "service/server/ops_routes.h"
#include "service/server/source_routes.h"
#include "text/environment.h"

namespace cangtou::poemsvc {

// The index must outlive the server that composes from it: declared first,
// destroyed last.
struct PoemService::Parts {
  std::optional<VerseIndex> index;
  ServiceMetrics metrics;
  std::atomic<bool> draining{false};
  std::unique_ptr<HttpServer> server;
};

// Relies on parts_ being declared before index_, so parts_ already holds the moved Parts, with an
// opened index, when index_ is taken from it.
PoemService::PoemService(std::unique_ptr<Parts> parts)
    : parts_(std::move(parts)), index_(&*parts_->index) {}

// Stopping first means no handler still reads the index or metrics when Parts is destroyed.
PoemService::~PoemService() { Stop(); }

std::uint16_t PoemService::port() const { return parts_->server->port(); }

void PoemService::Stop() { parts_->server->Stop(); }

bool PoemService::Drain(std::chrono::milliseconds limit) {
  // Set before the server drains, so the ops routes see accepting as false from now on.
  parts_->draining = true;
  return parts_->server->Drain(limit);
}

const ServiceMetrics& PoemService::metrics() const { return parts_->metrics; }

ServiceStart StartPoemService(const ServiceOptions& options) {
  ServiceStart result;
  auto parts = std::make_unique<PoemService::Parts>();
  auto opened = VerseIndex::Open(options.indexPath);
  if (!opened) {
    result.error = "verse index " + options.indexPath + ": " + opened.error();
    return result;
  }
  parts->index = std::move(*opened);
  ServerOptions server{.address = options.address,
                       .port = options.port,
                       .threads = options.threads,
                       .log = options.log,
                       .metrics = &parts->metrics};
  // The handler captures this reference, not the unique_ptr, because the unique_ptr is moved into
  // the service later while the heap object itself stays where it is.
  PoemService::Parts& p = *parts;  // stays put when parts moves into the service
  std::string why;
  parts->server = HttpServer::Start(
      server,
      [&p](std::string_view method, std::string_view target) {
        // Composer for the ops routes; poems composed through it are not passed to CountPoem,
        // unlike those of the poem route below.
        const Composer compose = [&p](const PoemRequest& r) { return ComposePoem(*p.index, r); };
        if (auto ops =
                RespondOps(method, target,
                           {.metrics = p.metrics, .accepting = !p.draining, .compose = compose})) {
          return std::move(*ops);
        }
        if (auto source = RespondSource(method, target, *p.index)) return std::move(*source);
        return Respond(method, target, [&p](const PoemRequest& r) {
          Poem poem = ComposePoem(*p.index, r);
          p.metrics.CountPoem(poem);
          return poem;
        });
      },
      &why);
  // On failure parts is dropped here, which closes the index, and why carries the server's
  // message.
  if (!parts->server) {
    result.error = why;
    return result;
  }
  result.service = std::make_unique<PoemService>(std::move(parts));
  return result;
}

ServiceStart StartEmbeddedService(const std::string& indexPath) {
  return StartPoemService({.indexPath = indexPath});
}

std::string DefaultIndexPath() { return DataDirectoryUtf8() + "/verse.idx"; }

}  // namespace cangtou::poemsvc
