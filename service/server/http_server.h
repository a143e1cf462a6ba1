// A small asynchronous HTTP/1.1 server for the poem service: keep-alive, a
// deadline for reading each request, limits on the header and body, one log
// line per request. Idle and slow clients cost a socket and a timer each, never
// a thread, so they cannot hold up anyone else.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "service/server/metrics.h"
#include "service/server/routes.h"

namespace cangtou::poemsvc {

struct ServerOptions {
  std::string address = "127.0.0.1";
  std::uint16_t port = 0;  // 0: the system picks one; see HttpServer::port()
  int threads = 1;
  // From the moment the server waits for a request until its last header byte
  // has arrived; also how long an idle keep-alive connection stays open.
  std::chrono::milliseconds readDeadline{10'000};
  std::chrono::milliseconds writeDeadline{10'000};
  std::size_t headerLimit = 8 * 1024;  // request line and headers together
  std::size_t bodyLimit = 4 * 1024;    // the service takes no body; a small one is ignored
  // Called once per answered request with a line like
  // 127.0.0.1 "GET /fasong.php?... HTTP/1.1" 200 1432 85us; empty: no log.
  // Called from the server's threads, possibly at once from several.
  std::function<void(std::string_view)> log;
  // Counts requests and open connections when given; must outlive the server.
  ServiceMetrics* metrics = nullptr;
};

// Called on a server thread for every request that parsed: method, target.
using RequestHandler = std::function<Reply(std::string_view, std::string_view)>;

class HttpServer {
 public:
  // Binds and starts serving on options.threads threads of its own. On failure
  // (bad address, port taken) returns null and says why in *error.
  static std::unique_ptr<HttpServer> Start(const ServerOptions& options, RequestHandler handler,
                                           std::string* error);
  ~HttpServer();  // Stop()
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const;
  // A graceful stop's first half: closes the listening socket, closes the
  // connections waiting idle for a request, and lets every request already
  // arriving or being answered finish, answered with "Connection: close".
  // Returns once no connection is left (true) or after limit (false); Stop()
  // then ends what is left.
  bool Drain(std::chrono::milliseconds limit);
  // Closes the listening socket and every connection, joins the threads.
  // Safe to call twice; must not be called from a server thread.
  void Stop();

  struct Impl;

 private:
  explicit HttpServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  std::uint16_t port_ = 0;
};

}  // namespace cangtou::poemsvc
