#include "service/server/embedded.h"

#include <filesystem>
#include <optional>

#include "service/core/compose.h"
#include "service/core/verse_index.h"
#include "service/server/http_server.h"

namespace cangtou::poemsvc {

// The index must outlive the server that composes from it: declared first,
// destroyed last.
struct PoemService::Parts {
  std::optional<VerseIndex> index;
  std::unique_ptr<HttpServer> server;
};

PoemService::PoemService(std::unique_ptr<Parts> parts)
    : parts_(std::move(parts)), index_(&*parts_->index) {}

PoemService::~PoemService() { Stop(); }

std::uint16_t PoemService::port() const { return parts_->server->port(); }

void PoemService::Stop() { parts_->server->Stop(); }

ServiceStart StartPoemService(const ServiceOptions& options) {
  ServiceStart result;
  auto parts = std::make_unique<PoemService::Parts>();
  auto opened = VerseIndex::Open(options.indexPath);
  if (!opened) {
    result.error = "verse index " + options.indexPath + ": " + opened.error();
    return result;
  }
  parts->index = std::move(*opened);
  const VerseIndex& index = *parts->index;
  ServerOptions server{.address = options.address,
                       .port = options.port,
                       .threads = options.threads,
                       .log = options.log};
  std::string why;
  parts->server = HttpServer::Start(
      server,
      [&index](std::string_view method, std::string_view target) {
        return Respond(method, target,
                       [&index](const PoemRequest& r) { return ComposePoem(index, r); });
      },
      &why);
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

std::string IndexBesideProgram() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "verse.idx";
  return (exe.parent_path() / "verse.idx").string();
}

}  // namespace cangtou::poemsvc
