// Raw bytes to the real server over loopback, as one connection: the request
// line and header parser with its limits, pipelined requests, bodies, and
// every early answer (400, 413, 414, 431). The input is sent whole, the
// sending side shut, and the answers read until the server closes. No crash,
// no sanitizer report, no hang (libFuzzer's -timeout), and what comes back
// starts with a status line of a status the server means to send.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/service/fake_poem.h"
#include "service/server/http_server.h"

namespace {

using namespace cangtou::poemsvc;

void Check(bool ok) {
  if (!ok) std::abort();
}

// Whether a socket call failed for want of a resource the machine frees on
// its own (ports still in TIME_WAIT after tens of thousands of connections
// a minute, descriptors the server has not closed yet on a loaded machine):
// worth another try, where a refused connection (no listener) is not.
bool Transient(int error) {
  return error == EADDRNOTAVAIL || error == EAGAIN || error == EINTR || error == EMFILE ||
         error == ENFILE || error == ENOBUFS;
}

// A connected socket, after a few tries on transient failures; the reason
// is printed before giving up, so a failed run says what failed.
int Connect(std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int attempt = 0;; ++attempt) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
      return fd;
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (!Transient(error) || attempt == 100) {
      std::fprintf(stderr, "cannot connect to the server (attempt %d): %s\n", attempt + 1,
                   std::strerror(error));
      std::abort();
    }
    ::usleep(10'000);
  }
}

std::uint16_t ServerPort() {
  // Lives until the process ends: libFuzzer never returns from its loop.
  static const std::unique_ptr<HttpServer> server = [] {
    std::string error;
    auto s = HttpServer::Start(
        {},
        [](std::string_view method, std::string_view target) {
          return Respond(method, target, cangtou::fuzz::FakePoem);
        },
        &error);
    if (!s) {
      std::fprintf(stderr, "cannot start the server: %s\n", error.c_str());
      std::abort();
    }
    return s;
  }();
  return server->port();
}

// Sends everything, shuts the sending side, reads to the end. The reset on
// close (linger 0) keeps thousands of connections a second from filling the
// port range with TIME_WAIT sockets.
std::string Exchange(std::uint16_t port, std::string_view bytes) {
  const int fd = Connect(port);
  // The server may answer and close before it has read everything (a 431
  // does): a failed send only ends the sending.
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;  // closed, or reset for bytes it never read
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  const linger reset{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(fd);
  return answer;
}

bool KnownStatus(std::string_view answer) {
  if (!answer.starts_with("HTTP/1.1 ") && !answer.starts_with("HTTP/1.0 ")) return false;
  const std::string_view status = answer.substr(9, 4);
  for (std::string_view known : {"200 ", "400 ", "404 ", "405 ", "413 ", "414 ", "431 "}) {
    if (status == known) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string answer =
      Exchange(ServerPort(), std::string_view(reinterpret_cast<const char*>(data), size));
  // Nothing at all is a fair answer to a request cut short or a reset.
  Check(answer.empty() || KnownStatus(answer));
  return 0;
}
