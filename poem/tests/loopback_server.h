// A small HTTP server on 127.0.0.1 for tests and benchmarks of the poem fetch:
// it records every request as it arrived and answers each with the scripted
// response, then closes the connection.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "text/types.h"

namespace cangtou::testing {

struct RecordedRequest {
  std::string method;
  std::string target;                                        // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;  // in wire order
  std::string body;

  // The value of the first header with this name (ASCII case folded), or nullptr.
  const std::string* Header(std::string_view name) const;
};

class LoopbackServer {
 public:
  LoopbackServer();  // listens on a port the system picks
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  Text host() const;  // "127.0.0.1:<port>"

  // What every following request is answered with (default: 200, empty body).
  void SetResponse(int status, std::string body);
  std::vector<RecordedRequest> Requests() const;
  void ClearRequests();

 private:
  void Serve();
  void Answer(int client);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  int status_ = 200;
  std::string body_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

}  // namespace cangtou::testing
