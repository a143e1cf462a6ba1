// One synchronous HTTP request with default headers, a cookie jar in a Text,
// proxy credentials and time-outs in seconds.
//
//   Text cookies;  // present and empty: the Cookie header goes out empty
//   Bytes page = HttpRequest(url, {.cookies = &cookies, .headers = headerText});
//
// Whatever fails (no connection, a time-out, a refused header), the call
// returns and every reading is empty: empty body, empty header text, status 0.
// Nothing raises and nothing is printed.
#pragma once

#include <optional>

#include "net/request_object.h"
#include "text/types.h"

namespace cangtou {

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
  // A borrowed object keeps its connection for the next call, and keeps the
  // time-outs, proxy and options this call gives it; its body reading is
  // handed over to the result. nullptr: a new one.
  RequestObject* requestObject = nullptr;
  bool mergeCookies = true;
  bool addDefaultHeaders = true;  // Accept, Referer, Accept-Language, User-Agent, Content-Type
  bool normaliseNames = true;     // capitalise header names (NormaliseHeaderNames)
  // Ours: accept any server certificate. Off, certificates are always checked.
  bool allowInvalidCertificates = false;
};

// Returns the response body; empty when there is none or no request object
// could be made (then no output is written and the cookie text is untouched).
Bytes HttpRequest(const Text& url, const HttpRequestOptions& options = {});

}  // namespace cangtou
