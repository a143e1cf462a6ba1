#include "testsupport/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "text/ascii.h"

namespace cangtou::testing {
namespace {

// The fallback a new server and Clear start from.
const ScriptedResponse kHello{
    .status = 200, .headers = {{"Content-Type", "text/plain"}}, .body = "hello"};

// Statuses not listed still get a reason phrase, "Status", so the status line keeps its three
// parts.
const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 404:
      return "Not Found";
    case 407:
      return "Proxy Authentication Required";
    default:
      return "Status";
  }
}

// Repeats send until every byte is out, since send may write only part; MSG_NOSIGNAL keeps a
// closed peer from raising SIGPIPE.
bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The path of a target in origin form or absolute form, without its query.
std::string PathOf(std::string_view target) {
  if (const auto scheme = target.find("://"); scheme != std::string_view::npos) {
    const auto slash = target.find('/', scheme + 3);
    target = slash == std::string_view::npos ? "/" : target.substr(slash);
  }
  return std::string(target.substr(0, target.find('?')));
}

// A server context with a fresh self-signed certificate for 127.0.0.1.
SSL_CTX* MakeSelfSignedContext() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  // The value 2 selects X.509 v3, since the version field counts from zero.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
  // Valid from now for one hour.
  X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equals subject and the key signs its own certificate, which makes it self-signed.
  X509_set_issuer_name(certificate, name);
  X509_sign(certificate, key, EVP_sha256());
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  const bool ok = key != nullptr && context != nullptr &&
                  SSL_CTX_use_certificate(context, certificate) == 1 &&
                  SSL_CTX_use_PrivateKey(context, key) == 1;
  // The context holds its own references to certificate and key, so they are freed here.
  X509_free(certificate);
  EVP_PKEY_free(key);
  if (!ok) throw std::runtime_error("self-signed certificate");
  return context;
}

}  // namespace

// Binds port 0 on loopback, reads the port the system assigned and closes the socket, giving a
// port that was just free and on which nothing listens.
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Names match case-insensitively after trimming, and the first matching line wins; an absent
// header and an empty value both give "", which HasHeader tells apart.
std::string RecordedRequest::Header(std::string_view name) const {
  for (const std::string& line : headerLines) {
    const std::string_view view(line);
    const auto colon = view.find(':');
    if (colon != std::string_view::npos &&
        EqualsIgnoringAsciiCase(TrimAscii(view.substr(0, colon)), name)) {
      return std::string(TrimAscii(view.substr(colon + 1)));
    }
  }
  return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const {
  for (const std::string& n : HeaderNames()) {
    if (EqualsIgnoringAsciiCase(n, name)) return true;
  }
  return false;
}

std::vector<std::string> RecordedRequest::HeaderNames() const {
  std::vector<std::string> names;
  for (const std::string& line : headerLines) {
    // A line without a colon contributes the whole line as its name.
    names.push_back(line.substr(0, line.find(':')));
  }
  return names;
}

LoopbackServer::LoopbackServer(const LoopbackServerOptions& options)
    : record_(options.record), tls_(options.tls), fallback_(kHello) {
  // A client that hangs up while TLS writes must not end the test program.
  ::signal(SIGPIPE, SIG_IGN);
  // The TLS context is made before the socket, so a certificate failure throws before any
  // descriptor is opened.
  if (tls_) tlsContext_ = MakeSelfSignedContext();
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket");
  const int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 in the zeroed address lets the system choose, and getsockname below reads the choice
  // back.
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 64) != 0) {
    throw std::runtime_error("bind/listen");
  }
  socklen_t length = sizeof address;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, once port_ and the listening socket are ready.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
  // Ends AcceptLoop and every worker's read loop at their next 50 ms poll.
  stopping_ = true;
  // Wakes workers sleeping in WaitStopped during a trickled response.
  stopped_.notify_all();
  acceptor_.join();
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock but joined outside it, since workers still lock mutex_ to pick
    // responses and record requests.
    workers.swap(workers_);
  }
  // Shutting every socket down first ends blocked reads and writes, so the joins below do not wait
  // on clients.
  for (Worker& worker : workers) ::shutdown(worker.fd, SHUT_RDWR);
  for (Worker& worker : workers) {
    worker.thread.join();
    ::close(worker.fd);
  }
  ::close(listenFd_);
  SSL_CTX_free(static_cast<SSL_CTX*>(tlsContext_));
}

std::string LoopbackServer::Url(std::string_view path) const {
  return (tls_ ? "https://" : "http://") + Authority() + std::string(path);
}

std::string LoopbackServer::Authority() const { return "127.0.0.1:" + std::to_string(port_); }

// Keyed by path without query, as ResponseFor looks it up.
void LoopbackServer::Script(const std::string& path, ScriptedResponse response) {
  std::lock_guard lock(mutex_);
  scripts_[path] = std::move(response);
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

RecordedRequest LoopbackServer::LastRequest() const {
  std::lock_guard lock(mutex_);
  return requests_.empty() ? RecordedRequest{} : requests_.back();
}

void LoopbackServer::SetResponse(int status, std::string body) {
  std::lock_guard lock(mutex_);
  // Replaces the fallback with a bare response without headers; scripted paths still take
  // precedence.
  fallback_ = {.status = status, .headers = {}, .body = std::move(body)};
}

void LoopbackServer::Clear() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  scripts_.clear();
  fallback_ = kHello;
  // Connection numbers start again at 1 after this.
  connections_ = 0;
}

void LoopbackServer::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

// True when stopping_ is set before ms pass; Serve uses it as a sleep the destructor can cut
// short.
bool LoopbackServer::WaitStopped(int ms) {
  std::unique_lock lock(mutex_);
  return stopped_.wait_for(lock, std::chrono::milliseconds(ms),
                           [this] { return stopping_.load(); });
}

// Must be called with mutex_ held; running workers are moved to the front, finished ones joined,
// closed and removed.
void LoopbackServer::ReapFinishedWorkers() {
  auto finished = std::partition(workers_.begin(), workers_.end(),
                                 [](const Worker& w) { return !w.done->load(); });
  for (auto it = finished; it != workers_.end(); ++it) {
    it->thread.join();
    ::close(it->fd);
  }
  workers_.erase(finished, workers_.end());
}

void LoopbackServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p{.fd = listenFd_, .events = POLLIN, .revents = 0};
    // The 50 ms timeout lets the loop notice stopping_ even when no connection arrives.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    const int connection = ++connections_;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(mutex_);
    ReapFinishedWorkers();
    // The shared done flag lets ReapFinishedWorkers find threads that have ended without blocking
    // on running ones.
    workers_.push_back({fd, std::thread([this, fd, connection, done] {
                          Serve(fd, connection);
                          // The client sees the end now; the descriptor is closed when reaped.
                          ::shutdown(fd, SHUT_RDWR);
                          *done = true;
                        }),
                        done});
  }
}

ScriptedResponse LoopbackServer::ResponseFor(const RecordedRequest& request) const {
  std::lock_guard lock(mutex_);
  const auto it = scripts_.find(PathOf(request.target));
  return it != scripts_.end() ? it->second : fallback_;
}

void LoopbackServer::Serve(int fd, int connection) {
  std::unique_ptr<SSL, decltype(&SSL_free)> tls(nullptr, &SSL_free);
  if (tls_) {
    tls.reset(SSL_new(static_cast<SSL_CTX*>(tlsContext_)));
    SSL_set_fd(tls.get(), fd);
    if (SSL_accept(tls.get()) != 1) return;  // a client that refused the certificate
  }
  auto write = [&](std::string_view data) {
    if (!tls) return SendAll(fd, data);
    // A short SSL_write counts as failure; writing nothing succeeds without a call.
    return data.empty() || SSL_write(tls.get(), data.data(), static_cast<int>(data.size())) ==
                               static_cast<int>(data.size());
  };

  std::string buffer;
  char chunk[16384];
  // Reads more into buffer; false at the end of the stream or when stopping.
  auto readMore = [&] {
    while (!stopping_) {
      // Bytes already decrypted inside the TLS object are invisible to poll, so poll is skipped
      // while SSL_pending reports any.
      if (!tls || SSL_pending(tls.get()) == 0) {
        pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
        const int ready = ::poll(&p, 1, 50);
        if (ready < 0) return false;
        if (ready == 0) continue;
      }
      const ssize_t n =
          tls ? SSL_read(tls.get(), chunk, sizeof chunk) : ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    return false;
  };

  while (!stopping_) {
    std::size_t end;
    // Reads until the blank line that ends the head, keeping bytes of any later request in buffer.
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!readMore()) return;
    }
    RecordedRequest request;
    request.connection = connection;
    std::string_view head(buffer.data(), end);
    const std::size_t firstBreak = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, firstBreak);
    const std::size_t s1 = requestLine.find(' ');
    // The method runs to the first space and the version follows the last, so a target with spaces
    // stays whole; a line with fewer than two spaces leaves target and version empty.
    const std::size_t s2 = requestLine.rfind(' ');
    request.method = std::string(requestLine.substr(0, s1));
    if (s1 != std::string_view::npos && s2 > s1) {
      request.target = std::string(requestLine.substr(s1 + 1, s2 - s1 - 1));
      request.version = std::string(requestLine.substr(s2 + 1));
    }
    std::size_t contentLength = 0;
    if (firstBreak != std::string_view::npos) {
      std::string_view rest = head.substr(firstBreak + 2);
      while (!rest.empty()) {
        const std::size_t lineEnd = rest.find("\r\n");
        request.headerLines.emplace_back(rest.substr(0, lineEnd));
        rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 2);
      }
    }
    // strtoul gives 0 for a value that is not a number, so no body is read.
    if (const std::string length = request.Header("Content-Length"); !length.empty()) {
      contentLength = std::strtoul(length.c_str(), nullptr, 10);
    }
    buffer.erase(0, end + 4);
    while (buffer.size() < contentLength) {
      if (!readMore()) return;
    }
    request.body = buffer.substr(0, contentLength);
    // Bytes past the body stay in buffer for the next request on the connection.
    buffer.erase(0, contentLength);

    // A CONNECT whose target is an authority rather than a path is answered as a proxy tunnel, and
    // then the connection ends.
    const bool tunnel = request.method == "CONNECT" && !request.target.starts_with("/");
    const bool closeAfter = EqualsIgnoringAsciiCase(request.Header("Connection"), "close");
    const ScriptedResponse response = ResponseFor(request);
    // Recorded before anything is written, so a test that has seen the response also finds the
    // request in Requests.
    if (record_) {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }

    if (tunnel) {
      write("HTTP/1.1 200 Connection established\r\n\r\n");
      return;
    }
    if (response.mode == ScriptedResponse::Mode::kSilent) {
      // A silent response writes nothing and only reads until the client closes or the server
      // stops.
      while (readMore()) {
      }
      return;
    }
    std::string out =
        "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    // Content-Length gives the body size even for HEAD, where the body itself is left out.
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n\r\n";
    const bool withBody = request.method != "HEAD";
    if (response.mode == ScriptedResponse::Mode::kTrickle) {
      if (!write(out)) return;
      for (const char c : response.body) {
        // One byte every 200 ms; WaitStopped cuts the wait short and ends the reply when the
        // server stops.
        if (WaitStopped(200) || !write(std::string_view(&c, 1))) return;
      }
    } else {
      if (withBody) out += response.body;
      if (!write(out)) return;
    }
    // Otherwise the loop waits for the next request on the same connection.
    if (closeAfter) return;
  }
}

}  // namespace cangtou::testing
