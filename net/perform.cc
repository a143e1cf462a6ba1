#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

#include "net/cookies.h"
#include "net/curl_library.h"
#include "net/http_call.h"
#include "text/ascii.h"

namespace cangtou {
namespace {

// Options through the library opened on first use (see curl_library.h).
template <typename T>
void Setopt(CURL* handle, CURLoption option, T value) {
  curl::Loaded().easySetopt(handle, option, value);
}

// The bytes an HTTP token (a header name) may hold.
constexpr std::array<bool, 256> kTokenBytes = [] {
  std::array<bool, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = table[c - 'A' + 'a'] = true;
  for (const char c : std::string_view("!#$%&'*+-.^_`|~"))
    table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool IsToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return kTokenBytes[static_cast<unsigned char>(c)];
  });
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

HttpError::Kind KindOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return HttpError::Kind::kNone;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpError::Kind::kTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpError::Kind::kResolve;
    case CURLE_COULDNT_CONNECT:
      return HttpError::Kind::kConnect;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      return HttpError::Kind::kTls;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpError::Kind::kInvalidCall;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpError::Kind::kTooLarge;
    default:
      return HttpError::Kind::kOther;
  }
}

// Scheme, host and port, the way libcurl reads the URL (default ports
// filled in, host in lower case); nullopt when it cannot read it.
struct Origin {
  std::string scheme, host, port;
  friend bool operator==(const Origin&, const Origin&) = default;
};
std::optional<Origin> OriginOf(const std::string& url) {
  const curl::Library& lib = curl::Loaded();
  CURLU* parsed = lib.urlNew();
  if (parsed == nullptr) return std::nullopt;
  std::optional<Origin> origin;
  if (lib.urlSet(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    auto part = [&](CURLUPart which, unsigned flags) {
      char* value = nullptr;
      std::string got;
      if (lib.urlGet(parsed, which, &value, flags) == CURLUE_OK && value != nullptr) got = value;
      lib.freeMemory(value);
      return ToLowerAscii(got);
    };
    origin = Origin{part(CURLUPART_SCHEME, 0), part(CURLUPART_HOST, 0),
                    part(CURLUPART_PORT, CURLU_DEFAULT_PORT)};
  }
  lib.urlCleanup(parsed);
  return origin;
}

// Lines that remove a header libcurl would add by itself.
char kNoAccept[] = "Accept:";
char kNoExpect[] = "Expect:";
char kNoContentType[] = "Content-Type:";
char kNoProxyConnection[] = "Proxy-Connection:";

// Links the nodes into a list for libcurl, which only reads it; the nodes and
// the lines they point at are ours, so no line is copied.
curl_slist* Link(std::vector<curl_slist>& nodes) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
  }
  return nodes.empty() ? nullptr : nodes.data();
}

// What one exchange (one hop of a redirect chain) reads.
struct Reading {
  CURL* handle;
  std::size_t maxBodyBytes;
  std::string body;
  bool overflow = false;
  HttpHeaders headers;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* userdata) {
  auto& reading = *static_cast<Reading*>(userdata);
  const std::size_t n = size * count;
  if (reading.body.size() + n > reading.maxBodyBytes) {
    reading.overflow = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  if (reading.body.empty()) {
    // Grow once to the announced length instead of doubling through it.
    curl_off_t announced = -1;
    curl::Loaded().easyGetinfo(reading.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > 0) {
      reading.body.reserve(std::min(static_cast<std::size_t>(announced), reading.maxBodyBytes));
    }
  }
  reading.body.append(data, n);
  return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* userdata) {
  HttpHeaders& headers = static_cast<Reading*>(userdata)->headers;
  const std::size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new response (after a 100 Continue or a proxy's CONNECT answer).
    headers.clear();
  } else if (line.empty()) {
    // the blank line that ends a header block
  } else if ((line.front() == ' ' || line.front() == '\t') && !headers.empty()) {
    // An obsolete folded line continues the previous value.
    headers.back().value += ' ';
    headers.back().value += TrimAscii(line);
  } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    headers.push_back(
        {std::string(line.substr(0, colon)), std::string(TrimAscii(line.substr(colon + 1)))});
  }
  return n;
}

// One hop of the chain: the request as it goes out this time.
struct Hop {
  HttpMethod method;
  std::string url;
  bool sendBody;  // the call's body, or none after a redirect turned it into GET
  bool
      sameOrigin;  // as the call's URL: Host, Cookie, Authorization and server credentials go along
};

// The redirect rules of browsers (and libcurl's defaults): 303 turns anything
// but HEAD into GET, 301 and 302 turn POST into GET; the body goes with the POST.
Hop NextHop(const Hop& hop, int status, std::string url, bool sameOrigin) {
  Hop next{hop.method, std::move(url), hop.sendBody, sameOrigin};
  const bool toGet = (status == 303 && hop.method != HttpMethod::kHead) ||
                     ((status == 301 || status == 302) && hop.method == HttpMethod::kPost);
  if (toGet) {
    next.method = HttpMethod::kGet;
    next.sendBody = false;
  }
  return next;
}

void SetMethodAndBody(CURL* curl, const Hop& hop, const std::string& body) {
  // POST and PUT carry a Content-Length even when empty; other verbs carry the
  // body only when given; HEAD must not wait for one. Setting the body fields
  // selects POST, so they come first and the verb after.
  const std::string_view verb = VerbOf(hop.method);
  const bool withBody =
      hop.method != HttpMethod::kHead && hop.sendBody &&
      (!body.empty() || hop.method == HttpMethod::kPost || hop.method == HttpMethod::kPut);
  Setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
         withBody ? static_cast<curl_off_t>(body.size()) : curl_off_t{-1});
  Setopt(curl, CURLOPT_POSTFIELDS, withBody ? body.data() : nullptr);
  Setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
  if (hop.method == HttpMethod::kHead) {
    Setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (withBody) {
    Setopt(curl, CURLOPT_NOBODY, 0L);
    Setopt(curl, CURLOPT_POST, 1L);
    if (hop.method != HttpMethod::kPost) Setopt(curl, CURLOPT_CUSTOMREQUEST, verb.data());
  } else {
    Setopt(curl, CURLOPT_HTTPGET, 1L);
    if (hop.method != HttpMethod::kGet) Setopt(curl, CURLOPT_CUSTOMREQUEST, verb.data());
  }
}

void SetCredentials(CURL* curl, const HttpCall& call, bool sameOrigin) {
  const std::optional<HttpCredentials>& given = call.credentials;
  const bool server = given && given->target == CredentialTarget::kServer && sameOrigin;
  const bool proxy = given && given->target == CredentialTarget::kProxy;
  Setopt(curl, CURLOPT_USERNAME, server ? given->user.c_str() : nullptr);
  Setopt(curl, CURLOPT_PASSWORD, server ? given->password.c_str() : nullptr);
  Setopt(curl, CURLOPT_HTTPAUTH, server ? CURLAUTH_ANY : CURLAUTH_BASIC);
  Setopt(curl, CURLOPT_PROXYUSERNAME, proxy ? given->user.c_str() : nullptr);
  Setopt(curl, CURLOPT_PROXYPASSWORD, proxy ? given->password.c_str() : nullptr);
  Setopt(curl, CURLOPT_PROXYAUTH, proxy ? CURLAUTH_ANY : CURLAUTH_BASIC);
}

// Performs one hop; the header lists live until it returns.
CURLcode Exchange(CURL* curl, const HttpCall& call, const Hop& hop, long timeoutMs) {
  Setopt(curl, CURLOPT_URL, hop.url.c_str());
  Setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  SetMethodAndBody(curl, hop, call.body);
  SetCredentials(curl, call, hop.sameOrigin);

  // Header lines, as libcurl takes them: "Name: value", or "Name;" for an
  // empty value (it drops "Name:" with nothing after it).
  std::vector<std::string> lines;
  lines.reserve(call.headers.size());
  std::vector<curl_slist> serverHeaders, proxyHeaders;
  serverHeaders.reserve(call.headers.size() + 3);
  const bool viaProxy = !call.proxy.empty();
  bool haveAccept = false, haveExpect = false, haveContentType = false, haveProxyConnection = false;
  for (const HttpHeader& header : call.headers) {
    const std::string_view name = header.name;
    if (!hop.sameOrigin &&
        (EqualsIgnoringAsciiCase(name, "Host") || EqualsIgnoringAsciiCase(name, "Cookie") ||
         EqualsIgnoringAsciiCase(name, "Authorization"))) {
      continue;
    }
    haveAccept = haveAccept || EqualsIgnoringAsciiCase(name, "Accept");
    haveExpect = haveExpect || EqualsIgnoringAsciiCase(name, "Expect");
    haveContentType = haveContentType || EqualsIgnoringAsciiCase(name, "Content-Type");
    haveProxyConnection = haveProxyConnection || EqualsIgnoringAsciiCase(name, "Proxy-Connection");
    lines.push_back(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
    const bool toProxy = viaProxy && EqualsIgnoringAsciiCase(name, "Proxy-Authorization");
    (toProxy ? proxyHeaders : serverHeaders).push_back({lines.back().data(), nullptr});
  }
  if (!haveAccept) serverHeaders.push_back({kNoAccept, nullptr});
  if (!haveExpect) serverHeaders.push_back({kNoExpect, nullptr});
  if (!haveContentType) serverHeaders.push_back({kNoContentType, nullptr});
  if (viaProxy && !haveProxyConnection) proxyHeaders.push_back({kNoProxyConnection, nullptr});
  Setopt(curl, CURLOPT_HTTPHEADER, Link(serverHeaders));
  Setopt(curl, CURLOPT_PROXYHEADER, Link(proxyHeaders));

  const CURLcode result = curl::Loaded().easyPerform(curl);
  // The lists and the body die with the caller; libcurl must not keep them.
  Setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  Setopt(curl, CURLOPT_PROXYHEADER, nullptr);
  Setopt(curl, CURLOPT_POSTFIELDS, nullptr);
  return result;
}

// The first problem that keeps the call from going out as it is, if any.
std::optional<HttpError> Refusal(const HttpCall& call) {
  for (const HttpHeader& header : call.headers) {
    if (!IsSendable(header)) {
      return HttpError{HttpError::Kind::kInvalidCall, "refused header \"" + header.name + "\""};
    }
  }
  return std::nullopt;
}

HttpResponse Failure(HttpError::Kind kind, std::string detail) {
  HttpResponse response;
  response.error = {kind, std::move(detail)};
  return response;
}

}  // namespace

bool IsSendable(const HttpHeader& header) {
  return IsToken(header.name) && !HasLineBreak(header.value);
}

std::string_view VerbOf(HttpMethod method) {
  constexpr std::string_view kVerbs[] = {"GET",     "POST",   "HEAD",  "PUT",
                                         "OPTIONS", "DELETE", "TRACE", "CONNECT"};
  return kVerbs[static_cast<int>(method)];
}

std::string_view ErrorKindName(HttpError::Kind kind) {
  constexpr std::string_view kNames[] = {
      "none", "unavailable", "invalid call", "name not resolved",  "cannot connect",
      "TLS",  "timed out",   "too large",    "too many redirects", "other"};
  return kNames[static_cast<int>(kind)];
}

std::unique_ptr<HttpConnection> HttpConnection::Open() { return Open(curl::Load()); }

std::unique_ptr<HttpConnection> HttpConnection::Open(const curl::Library* library) {
  if (library == nullptr) return nullptr;
  CURL* curl = library->easyInit();
  if (curl == nullptr) return nullptr;
  // What every request on this connection shares.
  Setopt(curl, CURLOPT_NOSIGNAL, 1L);
  Setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // HTTP/1.1 keeps header names as the server wrote them.
  Setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Redirects are followed here, hop by hop, so that the headers of each hop
  // are ours to choose.
  Setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  Setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  Setopt(curl, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
  Setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
  Setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
  return std::unique_ptr<HttpConnection>(new HttpConnection(curl));
}

HttpConnection::~HttpConnection() { curl::Loaded().easyCleanup(static_cast<CURL*>(handle_)); }

HttpResponse Perform(const HttpCall& call) {
  const std::unique_ptr<HttpConnection> connection = HttpConnection::Open();
  if (!connection) return Failure(HttpError::Kind::kUnavailable, "libcurl gave no handle");
  return Perform(call, *connection);
}

HttpResponse Perform(const HttpCall& call, HttpConnection& connection) {
  if (std::optional<HttpError> refused = Refusal(call)) return {.error = std::move(*refused)};
  CURL* curl = static_cast<CURL*>(connection.handle_);
  const HttpTimeouts& t = call.timeouts;
  const int total = std::max({t.resolveMs, t.connectMs, t.sendMs, t.receiveMs, 0});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(total);

  char errorText[CURL_ERROR_SIZE] = {};
  Setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  // The buffer dies with this frame; libcurl must not keep it.
  struct ForgetErrorBuffer {
    CURL* curl;
    ~ForgetErrorBuffer() { Setopt(curl, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr)); }
  } forget{curl};
  // An empty proxy also keeps libcurl from reading proxy environment variables.
  Setopt(curl, CURLOPT_PROXY, call.proxy.c_str());
  Setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
         static_cast<long>(std::max({t.resolveMs, t.connectMs, 0})));
  Setopt(curl, CURLOPT_SSL_VERIFYPEER, call.verifyCertificates ? 1L : 0L);
  Setopt(curl, CURLOPT_SSL_VERIFYHOST, call.verifyCertificates ? 2L : 0L);

  const std::optional<Origin> first = OriginOf(call.url);
  Hop hop{call.method, call.url, true, true};
  for (int redirects = 0;; ++redirects) {
    long timeoutMs = 0;
    if (total > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      timeoutMs = std::max<long>(static_cast<long>(left.count()), 1);
    }
    Reading reading{.handle = curl, .maxBodyBytes = call.maxBodyBytes};
    Setopt(curl, CURLOPT_WRITEDATA, &reading);
    Setopt(curl, CURLOPT_HEADERDATA, &reading);
    errorText[0] = '\0';
    const CURLcode result = Exchange(curl, call, hop, timeoutMs);
    if (result != CURLE_OK) {
      const bool tooLarge = result == CURLE_WRITE_ERROR && reading.overflow;
      if (tooLarge) {
        return Failure(HttpError::Kind::kTooLarge,
                       "body over " + std::to_string(call.maxBodyBytes) + " bytes");
      }
      return Failure(KindOf(result),
                     errorText[0] != '\0' ? errorText : curl::Loaded().easyStrerror(result));
    }
    long status = 0;
    curl::Loaded().easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl::Loaded().easyGetinfo(curl, CURLINFO_REDIRECT_URL, &location);
    const bool redirect = call.followRedirects && status >= 300 && status < 400 && status != 304 &&
                          location != nullptr;
    if (!redirect) {
      HttpResponse response{.status = static_cast<int>(status),
                            .headers = std::move(reading.headers),
                            .body = Bytes(std::move(reading.body))};
      response.newCookies = SetCookiePairs(response.headers);
      return response;
    }
    if (redirects == HttpCall::kMaxRedirects) {
      return Failure(HttpError::Kind::kTooManyRedirects,
                     "more than " + std::to_string(HttpCall::kMaxRedirects) + " redirects");
    }
    std::string next = location;
    const bool sameOrigin = first && OriginOf(next) == first;
    hop = NextHop(hop, static_cast<int>(status), std::move(next), sameOrigin);
  }
}

}  // namespace cangtou
