// A blocking loopback client that sends exactly the bytes a test gives it, so
// tests can send what no well-behaved client would: half requests, huge lines.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace cangtou::poemsvc::testing {

struct RawResponse {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

class RawClient {
 public:
  explicit RawClient(std::uint16_t port);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool Send(std::string_view bytes);
  // One response (a HEAD's has no body); nullopt when none arrives within
  // timeout or the connection closes first.
  std::optional<RawResponse> Read(std::chrono::milliseconds timeout, bool head = false);
  // True when the server closes the connection within timeout.
  bool WaitClosed(std::chrono::milliseconds timeout);
  // True once the server's kernel has acknowledged every byte sent so far:
  // they are in the service's socket, read by it or not. (That send has
  // returned does not make it so.)
  bool WaitDelivered(std::chrono::milliseconds timeout);

 private:
  bool Fill(std::chrono::steady_clock::time_point deadline);
  int fd_ = -1;
  bool closed_ = false;
  std::uint64_t sent_ = 0;
  std::string pending_;
};

// "GET <target> HTTP/1.1" with a Host header, extra header lines (each ending
// in CR LF) and the blank line.
std::string Request(std::string_view method, std::string_view target,
                    std::string_view extraHeaders = {});

}  // namespace cangtou::poemsvc::testing
