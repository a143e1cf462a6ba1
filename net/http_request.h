// One synchronous HTTP request with default headers, a cookie jar in a Text,
// proxy credentials and time-outs in seconds: the program's own texts turned
// into an HttpCall for Perform (http_call.h), and its response back into them.
//
//   Text cookies;  // present and empty: the Cookie header goes out empty
//   Bytes page = HttpRequest(url, {.cookies = &cookies, .headers = headerText});
//
// Whatever fails (no connection, a time-out, a refused header), the call
// returns and every reading is empty: empty body, empty header text, status 0.
// Nothing raises and nothing is printed.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "net/http_call.h"
#include "text/types.h"

namespace cangtou {

// What a caller may lend HttpRequest: its connection stays open for the next
// call (keep-alive), and it keeps the time-outs, proxy and redirect switch the
// calls give it.
struct RequestObject {
  std::unique_ptr<HttpConnection> connection;  // never null in one that Create made
  HttpTimeouts timeouts;                       // a new object's: 0, 60000, 30000, 30000
  std::string proxy;
  bool followRedirects = true;

  // nullptr when no connection can be opened.
  [[nodiscard]] static std::unique_ptr<RequestObject> Create();
};

// Absent members behave like their defaults. Pointers are the caller's
// variables: cookies is read and written back, the other three are written.
struct HttpRequestOptions {
  // 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE, 6 TRACE, 7 CONNECT;
  // anything else is GET.
  int method = 0;
  Text data;  // the body, unless bodyBytes is not empty
  // The cookie jar, "a=1; b=2". nullptr: no Cookie header and no merging. A
  // present text, even an empty one, is sent as the Cookie header (a leading
  // "Cookie:" is removed from it first) and receives the merged cookies.
  Text* cookies = nullptr;
  Text* newCookies = nullptr;  // the pairs the response set (merged, when cookies merge)
  // "Name: value" lines separated by CR LF.
  Text headers;
  Text* responseHeaders = nullptr;  // the final response's "Name: value" lines
  int* status = nullptr;            // 0 when there was no response
  bool noRedirect = false;
  Bytes bodyBytes;
  Text proxy;  // "host:port"; empty: no proxy
  // Seconds for each of the object's time-outs; below 1 means 15, -1 leaves
  // the object's own.
  int timeoutSeconds = 0;
  Text proxyUser;
  Text proxyPassword;
  // Who the credentials are for: 0 the server, 1 (when absent) the proxy; a
  // Basic Proxy-Authorization header is added only for the proxy.
  std::optional<int> credentialTarget;
  // nullptr: a new one, closed after the call.
  RequestObject* requestObject = nullptr;
  bool mergeCookies = true;
  bool addDefaultHeaders = true;  // Accept, Referer, Accept-Language, User-Agent, Content-Type
  bool normaliseNames = true;     // capitalise header names (NormaliseHeaderNames)
};

// Returns the response body; empty when there is none or no request object
// could be made (then no output is written and the cookie text is untouched).
// Certificates are always checked.
Bytes HttpRequest(const Text& url, const HttpRequestOptions& options = {});

// The call HttpRequest performs for these arguments, with the default header
// lines added, names capitalised, lines the object would refuse left out, the
// Cookie header and the proxy credentials; the time-outs are those of
// requestObject for timeoutSeconds -1 (of a new object when none is lent).
// Writes nothing. For a caller that wants the whole response, error included.
[[nodiscard]] HttpCall HttpRequestCall(const Text& url, const HttpRequestOptions& options = {});

}  // namespace cangtou
