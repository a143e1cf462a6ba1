#include "service/server/tests/http_client.h"

#include <arpa/inet.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "text/ascii.h"

namespace cangtou::poemsvc::testing {

RawClient::RawClient(std::uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On a failed connect the socket is closed and fd_ is set to -1, which connected() reports and
  // which makes later sends, waits and reads fail.
  if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

RawClient::~RawClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawClient::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes writing to a closed peer return an error instead of raising SIGPIPE, so
    // Send just returns false.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent_ += static_cast<std::uint64_t>(n);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool RawClient::WaitDelivered(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (fd_ >= 0) {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
    // tcpi_bytes_acked counts every byte the peer has acknowledged on this socket, so it compares
    // directly with the running total in sent_.
    if (info.tcpi_bytes_acked >= sent_) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::yield();
  }
  return false;
}

bool RawClient::Fill(std::chrono::steady_clock::time_point deadline) {
  if (closed_ || fd_ < 0) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // The time left is rounded down to whole milliseconds, so less than one millisecond counts as
  // timed out.
  if (left.count() <= 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
  char buf[16384];
  const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
  // recv returns zero when the server closes; an error is treated the same, and closed_ then makes
  // every later Fill return false at once.
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  pending_.append(buf, static_cast<std::size_t>(n));
  return true;
}

std::optional<RawResponse> RawClient::Read(std::chrono::milliseconds timeout, bool head) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::size_t end;
  while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
    if (!Fill(deadline)) return std::nullopt;
  }
  RawResponse r;
  // The header keeps the CR LF of its last line so the loop below finds an end for every line,
  // while all four bytes of the blank line leave pending_.
  const std::string header = pending_.substr(0, end + 2);
  pending_.erase(0, end + 4);
  const std::size_t sp = header.find(' ');
  if (sp == std::string::npos) return std::nullopt;
  // The status is the number after the first space, e.g. 200 in "HTTP/1.1 200 OK".
  r.status = std::atoi(header.c_str() + sp + 1);
  // Header lines begin after the status line; a line without a colon is skipped, and for a
  // repeated name the last value wins.
  for (std::size_t at = header.find("\r\n") + 2; at < header.size();) {
    const std::size_t eol = header.find("\r\n", at);
    const std::string line = header.substr(at, eol - at);
    at = eol + 2;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = ToLowerAscii(std::string_view(line).substr(0, colon));
    std::size_t v = colon + 1;
    while (v < line.size() && line[v] == ' ') ++v;
    r.headers[name] = line.substr(v);
  }
  const auto length = r.headers.find("content-length");
  // A HEAD response, or one without Content-Length, gets an empty body; otherwise exactly that
  // many bytes are awaited and taken.
  const std::size_t want = head || length == r.headers.end() ? 0 : std::stoul(length->second);
  while (pending_.size() < want) {
    if (!Fill(deadline)) return std::nullopt;
  }
  r.body = pending_.substr(0, want);
  pending_.erase(0, want);
  return r;
}

bool RawClient::WaitClosed(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!closed_) {
    // Fill returning false while closed_ stays false means the deadline passed before the close.
    if (!Fill(deadline) && !closed_) return false;
  }
  return true;
}

std::string Request(std::string_view method, std::string_view target,
                    std::string_view extraHeaders) {
  std::string r(method);
  r += ' ';
  r += target;
  r += " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  r += extraHeaders;
  r += "\r\n";
  return r;
}

}  // namespace cangtou::poemsvc::testing
