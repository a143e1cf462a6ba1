// A small HTTP/1.1 server on 127.0.0.1 for the tests and benchmarks that need
// a real server: the HTTP client's, the poem fetch's (standing in for the poem
// service) and the program's. It records every request exactly as it arrived
// and answers from a script: a status, header lines (repeats allowed), a body,
// or silence, a trickle, or no Content-Length. Requests to a path without a
// script get the fallback answer, 200 "hello" unless SetResponse changed it.
// Acting as a proxy it records absolute URLs alike, and answers a CONNECT with
// "200 Connection established" and then closes the tunnel.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "text/types.h"

namespace cangtou::testing {

struct RecordedRequest {
  int connection = 0;  // 1 for the first connection the server accepted, and so on
  std::string method, target, version;
  std::vector<std::string> headerLines;  // as received, without CR LF
  std::string body;

  // The value of the first header named name (any case), trimmed; "" when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // Every header name in the order received.
  std::vector<std::string> HeaderNames() const;
};

struct ScriptedResponse {
  enum class Mode {
    kNormal,
    kSilent,   // read the request, never answer
    kTrickle,  // announce the body, then send one byte every 200 ms
  };
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Length is added
  std::string body;
  Mode mode = Mode::kNormal;
};

struct LoopbackServerOptions {
  bool record = true;  // false keeps no requests (benchmarks)
  // Speak HTTPS with a certificate made up at start, signed by itself, which
  // no client can verify.
  bool tls = false;
};

class LoopbackServer {
 public:
  explicit LoopbackServer(const LoopbackServerOptions& options = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" (https with tls) followed by path.
  std::string Url(std::string_view path) const;
  // "127.0.0.1:<port>", for use as a proxy.
  std::string Authority() const;
  // The same as a host for the poem fetch.
  Text Host() const { return Text(Authority()); }

  // The answer for requests whose path (target without query, scheme or
  // host) equals path.
  void Script(const std::string& path, ScriptedResponse response);
  // The answer for every path without a script.
  void SetResponse(int status, std::string body);
  std::vector<RecordedRequest> Requests() const;
  // The last request recorded; an empty record when there is none.
  RecordedRequest LastRequest() const;
  // Forgets the records, the scripts, the fallback answer and the connection count.
  void Clear();
  void ClearRequests();  // forgets the records alone
  int Connections() const { return connections_.load(); }

 private:
  void AcceptLoop();
  void Serve(int fd, int connection);
  ScriptedResponse ResponseFor(const RecordedRequest& request) const;
  bool WaitStopped(int ms);  // true when the server is stopping

  bool record_;
  bool tls_;
  void* tlsContext_ = nullptr;  // SSL_CTX*
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  std::map<std::string, ScriptedResponse> scripts_;
  ScriptedResponse fallback_;
  std::vector<RecordedRequest> requests_;
  struct Worker {
    int fd;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void ReapFinishedWorkers();  // with mutex_ held
  std::vector<Worker> workers_;
  std::thread acceptor_;
};

// A port on 127.0.0.1 where nothing listens (bound once, then released).
int ClosedPort();

}  // namespace cangtou::testing
