/*
 * Runs a one-thread HTTP server for tests on a loopback port the kernel picks. The constructor
 * binds and starts Serve, which accepts one connection at a time. Answer reads the request,
 * records it parsed, and replies with the scripted status and body before the connection is
 * closed. mutex_ guards the script and the record, so a test's thread may call SetResponse,
 * Requests and ClearRequests while the server runs. Serve checks stopping_ between 50 ms polls,
 * and the destructor joins it.
 */
#include "poem/tests/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace cangtou::testing {
namespace {

// Folds ASCII letters only, so header names match in any case; other bytes compare as they are.
bool EqualsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Reads until the head is complete and the body (by Content-Length) is in;
// gives up after two seconds of silence so a stuck client cannot hang a test.
std::string ReadRequest(int client) {
  std::string data;
  std::size_t wanted = std::string::npos;
  char buffer[4096];
  while (data.size() < wanted) {
    pollfd pfd{client, POLLIN, 0};
    // A two-second silence, or the peer closing, ends the read with whatever has arrived.
    if (poll(&pfd, 1, 2000) <= 0) break;
    const ssize_t n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
    // Once the blank line is in, wanted covers the head plus Content-Length bytes: a head ending
    // at 100 with Content-Length: 5 gives 109.
    if (wanted == std::string::npos) {
      const auto end = data.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      std::size_t length = 0;
      if (auto at = data.find("\r\nContent-Length:"); at != std::string::npos && at < end) {
        // 17 is the length of "\r\nContent-Length:". The match is case-sensitive, and a missing
        // header means no body is waited for.
        length = std::strtoul(data.c_str() + at + 17, nullptr, 10);
      }
      wanted = end + 4 + length;
    }
  }
  return data;
}

RecordedRequest Parse(const std::string& data) {
  RecordedRequest request;
  const auto headEnd = data.find("\r\n\r\n");
  const std::string head = data.substr(0, headEnd);
  if (headEnd != std::string::npos) request.body = data.substr(headEnd + 4);
  std::size_t lineStart = 0;
  bool first = true;
  // The "<=" lets a final line with no CR LF still be read.
  while (lineStart <= head.size()) {
    auto lineEnd = head.find("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = head.size();
    const std::string line = head.substr(lineStart, lineEnd - lineStart);
    if (first) {
      // "GET /x HTTP/1.1" gives method GET and target /x.
      const auto space1 = line.find(' ');
      const auto space2 = line.find(' ', space1 + 1);
      request.method = line.substr(0, space1);
      if (space1 != std::string::npos)
        request.target = line.substr(space1 + 1, space2 - space1 - 1);
      first = false;
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      // Only one space after the colon is dropped.
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      request.headers.emplace_back(line.substr(0, colon), value);
    }
    lineStart = lineEnd + 2;
  }
  return request;
}

}  // namespace

// Returns the first match in recorded order, as a pointer into this record, or nullptr when
// absent.
const std::string* RecordedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsFolded(key, name)) return &value;
  }
  return nullptr;
}

LoopbackServer::LoopbackServer() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose, and getsockname reads back the port it chose.
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener_, 64) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(listener_);
    throw std::runtime_error("bind/listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  // The thread starts last, so Serve only ever sees a listening socket.
  thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  // The join comes before the close, so Serve never polls a closed descriptor.
  thread_.join();
  close(listener_);
}

Text LoopbackServer::host() const { return Text("127.0.0.1:" + std::to_string(port_)); }

// Applies to every request answered after it returns.
void LoopbackServer::SetResponse(int status, std::string body) {
  std::lock_guard lock(mutex_);
  status_ = status;
  body_ = std::move(body);
}

// Returns a copy taken under the lock, so the caller may read it while requests keep arriving.
std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackServer::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void LoopbackServer::Serve() {
  while (!stopping_) {
    pollfd pfd{listener_, POLLIN, 0};
    if (poll(&pfd, 1, 50) <= 0) continue;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    Answer(client);
    close(client);
  }
}

void LoopbackServer::Answer(int client) {
  const std::string data = ReadRequest(client);
  int status;
  std::string body;
  {
    // Recording the request and reading the script under one lock pairs each request with the
    // script in force when it arrived.
    std::lock_guard lock(mutex_);
    requests_.push_back(Parse(data));
    status = status_;
    body = body_;
  }
  // Content-Length plus Connection: close tell the client exactly where the body ends.
  std::string response = "HTTP/1.1 " + std::to_string(status) + " Scripted\r\n" +
                         "Content-Type: text/html; charset=GBK\r\n" +
                         "Content-Length: " + std::to_string(body.size()) + "\r\n" +
                         "Connection: close\r\n\r\n" + body;
  std::size_t sent = 0;
  while (sent < response.size()) {
    // MSG_NOSIGNAL keeps a client that has gone away from raising SIGPIPE. The loop resends after
    // partial sends and stops on the first error.
    const ssize_t n = send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace cangtou::testing
