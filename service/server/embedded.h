// Running the poem service on a verse index: standalone (cangtou-poemd) or
// inside the program, which starts it before its window opens and points
// PoemServiceHost at "127.0.0.1:<port()>".
//
//   auto started = StartEmbeddedService(DefaultIndexPath());
//   if (started.service) host = "127.0.0.1:" + std::to_string(started.service->port());
//   else /* started.error says why; the program falls back to no poem */;
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace cangtou::poemsvc {

class VerseIndex;
class HttpServer;
struct ServiceMetrics;

struct ServiceOptions {
  std::string indexPath;  // UTF-8 file name of the verse index
  std::string address = "127.0.0.1";
  std::uint16_t port = 0;  // 0: the system picks one
  int threads = 1;
  std::function<void(std::string_view)> log;  // one line per request; empty: none
};

// An index being served. Stops (closes its port, joins its threads) when
// destroyed; the index stays mapped until then.
class PoemService {
 public:
  ~PoemService();
  PoemService(const PoemService&) = delete;
  PoemService& operator=(const PoemService&) = delete;

  std::uint16_t port() const;
  const VerseIndex& index() const { return *index_; }
  const ServiceMetrics& metrics() const;
  // Stops taking work and waits up to limit for requests in flight
  // (HttpServer::Drain); /readyz answers 503 from now on. Stop() follows.
  bool Drain(std::chrono::milliseconds limit);
  void Stop();  // idempotent; not from a request handler

  struct Parts;
  explicit PoemService(std::unique_ptr<Parts> parts);

 private:
  std::unique_ptr<Parts> parts_;
  const VerseIndex* index_;
};

struct ServiceStart {
  std::unique_ptr<PoemService> service;  // null when it could not start
  std::string error;                     // why, e.g. "verse index /x/verse.idx: No such file"
};

// Opens the index and starts serving it. A missing or damaged index, an
// address that is no IP address or a port in use give an error, never a crash.
ServiceStart StartPoemService(const ServiceOptions& options);

// The program's start: 127.0.0.1, a port the system picks, one thread of its
// own, no request log.
ServiceStart StartEmbeddedService(const std::string& indexPath);

// "verse.idx" in the program's data folder (DataDirectory(), text/environment.h):
// beside the running program, where the build puts it, or PREFIX/share/cangtou
// for an installed program.
std::string DefaultIndexPath();

}  // namespace cangtou::poemsvc
