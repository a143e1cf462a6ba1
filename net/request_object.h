// A synchronous HTTP request object over one libcurl easy handle. It offers
// the operations HttpRequest performs, in the order it performs them:
//
//   auto request = RequestObject::Create();          // nullptr when none can be made
//   request->SetTimeouts(5000, 5000, 5000, 5000);
//   request->Open("GET", "http://example.test/");
//   request->SetRequestHeader("Accept", "*/*");
//   request->Send(Bytes());
//   request->Status();                               // 0 when there is no response
//
// Setting operations report nothing the caller must act on; a request that
// fails leaves every reading empty and says why in LastError(). The object
// keeps its connection between requests (keep-alive), and keeps its time-outs,
// proxy and options across Open; headers and credentials belong to one Open.
// Only http and https are spoken, redirects included; a redirect chain ends
// after kMaxRedirects hops, and on another host the Cookie and Authorization
// headers and the server credentials stay behind. One thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/types.h"

namespace cangtou {

enum class ProxySetting {
  kDefault = 0,  // the object's own: a direct connection (no environment variables are read)
  kDirect = 1,
  kNamed = 2,  // the proxy server given with it, "host:port" or "http://host:port"
};

// The numbered options of the request object.
enum class RequestOption {
  // Certificate errors the caller would accept (0x0100 authority, 0x0200
  // usage, 0x1000 name, 0x2000 date). Recorded only: certificates are always
  // verified unless AllowInvalidCertificates(true) is called, because ignoring
  // them lets anyone on the path read and change the traffic.
  kSslErrorIgnoreFlags = 4,
  // Follow redirects (non-zero, the default) or return the 3xx response itself.
  kEnableRedirects = 6,
};

enum class CredentialTarget { kServer = 0, kProxy = 1 };

// Why the last Send produced no response.
struct RequestError {
  enum class Kind {
    kNone,
    kNotOpened,  // Send without a successful Open
    kTimedOut,
    kCannotConnect,     // refused, unreachable or the name did not resolve
    kTooManyRedirects,  // more than kMaxRedirects hops
    kCertificate,       // the server's certificate did not verify
    kTooLarge,          // the body passed kMaxBodyBytes
    kOther,
  };
  Kind kind = Kind::kNone;
  std::string detail;  // libcurl's own words, for diagnostics
};

class RequestObject {
 public:
  static constexpr int kMaxRedirects = 10;
  static constexpr std::size_t kMaxBodyBytes = std::size_t{256} << 20;

  // A new object, or nullptr when libcurl cannot provide a handle.
  static std::unique_ptr<RequestObject> Create();

  ~RequestObject();
  RequestObject(const RequestObject&) = delete;
  RequestObject& operator=(const RequestObject&) = delete;

  // Milliseconds; 0 means no limit of its own. libcurl cannot time the name
  // look-up apart from the connect, so those two share the longer of their
  // limits, and the whole call ends after the longest of the four: a server
  // that accepts and then stays silent or trickles cannot hold it longer.
  // A new object has 0, 60000, 30000, 30000.
  void SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs);
  struct Timeouts {
    int resolveMs, connectMs, sendMs, receiveMs;
    friend bool operator==(const Timeouts&, const Timeouts&) = default;
  };
  Timeouts GetTimeouts() const { return {resolveMs_, connectMs_, sendMs_, receiveMs_}; }
  void SetProxy(ProxySetting setting, const Text& proxy = {});
  // Starts a new request: drops the headers, credentials and readings of the
  // last one. A verb that is not an HTTP token leaves the object unopened.
  void Open(const Text& verb, const Text& url);
  void SetOption(RequestOption option, int value);
  int GetOption(RequestOption option) const;
  // target 0 for the server, 1 for the proxy; any other is refused (false).
  // libcurl answers the server's or proxy's challenge with them, and never
  // sends server credentials to another host after a redirect.
  bool SetCredentials(const Text& user, const Text& password, int target);
  // Adds one header line, an empty value included. Refused (false) when the
  // name is not an HTTP token or the name or value holds CR or LF, so no text
  // can smuggle in a further header. Proxy-Authorization goes to the proxy
  // alone when a proxy is named, never through a tunnel to the server.
  bool SetRequestHeader(const Text& name, const Text& value);
  // Performs the request and returns once the response has arrived or the
  // request failed. HEAD never waits for a body.
  void Send(const Bytes& body);
  void Send(const Text& body);

  const Bytes& ResponseBody() const { return body_; }
  // The body, moved out: the reading is empty afterwards. Saves a copy.
  Bytes TakeResponseBody() { return std::exchange(body_, Bytes()); }
  // The final response's header lines (after redirects), "Name: value" joined
  // by CR LF, without the status line; "" when there is none.
  Text GetAllResponseHeaders() const;
  // The final status code; 0 when there is no response.
  int Status() const { return status_; }
  const RequestError& LastError() const { return error_; }

  // Ours, off by default: accept any certificate, for a caller that asks.
  void AllowInvalidCertificates(bool allow) { allowInvalidCertificates_ = allow; }

  // While one lives, Create() on this thread returns nullptr.
  class CreationFailureForTesting {
   public:
    CreationFailureForTesting();
    ~CreationFailureForTesting();
    CreationFailureForTesting(const CreationFailureForTesting&) = delete;
    CreationFailureForTesting& operator=(const CreationFailureForTesting&) = delete;
  };

 private:
  explicit RequestObject(void* handle);
  void ClearReadings();
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);

  void* handle_;  // CURL*, kept out of this header so only request_object.cc sees libcurl
  char errorText_[256] = {};  // libcurl's CURL_ERROR_SIZE

  // Kept across Open.
  int resolveMs_ = 0, connectMs_ = 60000, sendMs_ = 30000, receiveMs_ = 30000;
  ProxySetting proxySetting_ = ProxySetting::kDefault;
  std::string proxy_;
  int sslErrorIgnoreFlags_ = 0;
  bool enableRedirects_ = true;
  bool allowInvalidCertificates_ = false;

  // One request.
  bool opened_ = false;
  std::string verb_, url_;
  struct HeaderLine {
    std::string line;  // as libcurl takes it: "Name: value", or "Name;" for an empty value
    std::size_t nameLength;
    std::string_view name() const { return std::string_view(line).substr(0, nameLength); }
  };
  std::vector<HeaderLine> headers_;
  std::optional<CredentialTarget> credentialTarget_;
  std::string user_, password_;

  // Readings.
  Bytes body_;
  std::string bodyBuffer_;
  bool bodyOverflow_ = false;
  std::vector<std::pair<std::string, std::string>> responseHeaders_;
  int status_ = 0;
  RequestError error_;
};

}  // namespace cangtou
