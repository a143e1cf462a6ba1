// One HTTP request as a value, and Perform, the only code that speaks libcurl.
//
//   HttpResponse response = Perform({.url = "http://127.0.0.1:8080/", .headers = {{"Accept",
//   "*/*"}}}); if (response.error) Log(ErrorKindName(response.error.kind), response.error.detail);
//
// Perform never raises: a request that fails gives status 0, no headers, an
// empty body and an error that says why. Only http and https are spoken,
// redirects included.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/types.h"

namespace cangtou {

enum class HttpMethod { kGet, kPost, kHead, kPut, kOptions, kDelete, kTrace, kConnect };
[[nodiscard]] std::string_view VerbOf(HttpMethod method);

enum class CredentialTarget { kServer, kProxy };

struct HttpHeader {
  std::string name, value;
  friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};
using HttpHeaders = std::vector<HttpHeader>;

// Whether the header can go on the wire as one line: its name an HTTP token,
// no CR or LF in its value. An empty value is fine.
[[nodiscard]] bool IsSendable(const HttpHeader& header);

// Milliseconds; 0 means no limit of its own. libcurl cannot time the name
// look-up apart from the connect, so those two share the longer of their
// limits, and the whole request (redirects included) ends after the longest of
// the four: a server that accepts and then stays silent or trickles cannot
// hold it longer.
struct HttpTimeouts {
  int resolveMs = 0, connectMs = 60000, sendMs = 30000, receiveMs = 30000;
  friend bool operator==(const HttpTimeouts&, const HttpTimeouts&) = default;
};

struct HttpCredentials {
  std::string user, password;
  // For the server they answer its challenge and never follow a redirect to
  // another origin; for the proxy they answer the proxy's.
  CredentialTarget target = CredentialTarget::kProxy;
};

struct HttpCall {
  static constexpr std::size_t kMaxBodyBytes = std::size_t{256} << 20;
  static constexpr int kMaxRedirects = 10;

  HttpMethod method = HttpMethod::kGet;
  std::string url;
  // Sent in this order. A name must be an HTTP token and neither part may hold
  // CR or LF, or the call fails without sending anything. A Host header is
  // sent only to the origin of url; on a redirect to another origin (scheme,
  // host or port) Host follows the new target, and Cookie and Authorization
  // stay behind. "Proxy-Authorization" goes to a named proxy alone.
  HttpHeaders headers;
  // Sent for POST and PUT always (an empty one with Content-Length 0), for the
  // other verbs when not empty, never for HEAD.
  std::string body;
  std::string proxy;  // "host:port" or "http://host:port"; empty: a direct connection
  std::optional<HttpCredentials> credentials;
  HttpTimeouts timeouts;
  bool followRedirects = true;  // at most kMaxRedirects hops
  // Off lets anyone on the path read and change the traffic; only for a caller
  // that has its own reason.
  bool verifyCertificates = true;
  std::size_t maxBodyBytes = kMaxBodyBytes;  // a larger body fails with kTooLarge
};

struct HttpError {
  enum class Kind {
    kNone,
    kUnavailable,  // libcurl could not be loaded or gave no handle
    kInvalidCall,  // a header or the URL that cannot go on the wire as it is
    kResolve,      // the host name (or the proxy's) did not resolve
    kConnect,      // refused or unreachable
    kTls,          // the handshake failed or the certificate did not verify
    kTimedOut,
    kTooLarge,  // the body passed maxBodyBytes
    kTooManyRedirects,
    kOther,
  };
  Kind kind = Kind::kNone;
  std::string detail;  // libcurl's own words, for diagnostics

  explicit operator bool() const { return kind != Kind::kNone; }
};
[[nodiscard]] std::string_view ErrorKindName(HttpError::Kind kind);

struct HttpResponse {
  int status = 0;       // of the final response (after redirects)
  HttpHeaders headers;  // of the final response, as the server wrote them, values trimmed
  Bytes body;
  // The pairs of the final response's "Set-Cookie" headers (exact case), each
  // without its attributes: "Set-Cookie: a=1; path=/" gives "a=1".
  std::vector<Text> newCookies;
  HttpError error;
};

namespace curl {
struct Library;  // curl_library.h: libcurl, opened on first use
}

// A kept connection: the requests performed through one reuse its socket
// (keep-alive). One thread at a time.
class HttpConnection {
 public:
  // nullptr when libcurl cannot be loaded or gives no handle.
  [[nodiscard]] static std::unique_ptr<HttpConnection> Open();
  // The same through the library given, Open() giving curl::Load()'s (a test
  // gives one that fails); nullptr when it is null or gives no handle.
  [[nodiscard]] static std::unique_ptr<HttpConnection> Open(const curl::Library* library);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

 private:
  friend HttpResponse Perform(const HttpCall& call, HttpConnection& connection);
  explicit HttpConnection(void* handle) : handle_(handle) {}
  void* handle_;  // CURL*, kept out of this header so only perform.cc sees libcurl
};

[[nodiscard]] HttpResponse Perform(const HttpCall& call, HttpConnection& connection);
// On a connection of its own, closed afterwards.
[[nodiscard]] HttpResponse Perform(const HttpCall& call);

}  // namespace cangtou
