#include "net/request_object.h"

#include "net/curl_library.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>

namespace cangtou {
namespace {

thread_local int creationFailures = 0;

// Options through the library opened on first use (see curl_library.h).
template <typename T>
void Setopt(CURL* handle, CURLoption option, T value) {
  curl::Loaded().easySetopt(handle, option, value);
}

// The bytes an HTTP token (a verb, a header name) may hold.
constexpr std::array<bool, 256> kTokenBytes = [] {
  std::array<bool, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = table[c + 32] = true;
  for (const char c : std::string_view("!#$%&'*+-.^_`|~"))
    table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool IsToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return kTokenBytes[static_cast<unsigned char>(c)];
  });
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

// The longest of the given limits; 0 (no limit) only when none is given.
long LongestLimit(std::initializer_list<int> limits) {
  int longest = 0;
  for (int ms : limits) longest = std::max(longest, ms);
  return longest;
}

RequestError::Kind KindOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return RequestError::Kind::kNone;
    case CURLE_OPERATION_TIMEDOUT:
      return RequestError::Kind::kTimedOut;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return RequestError::Kind::kCannotConnect;
    case CURLE_TOO_MANY_REDIRECTS:
      return RequestError::Kind::kTooManyRedirects;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return RequestError::Kind::kCertificate;
    case CURLE_FILESIZE_EXCEEDED:
      return RequestError::Kind::kTooLarge;
    default:
      return RequestError::Kind::kOther;
  }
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

}  // namespace

RequestObject::CreationFailureForTesting::CreationFailureForTesting() { ++creationFailures; }
RequestObject::CreationFailureForTesting::~CreationFailureForTesting() { --creationFailures; }

std::unique_ptr<RequestObject> RequestObject::Create() {
  if (creationFailures > 0 || curl::Load() == nullptr) return nullptr;
  CURL* handle = curl::Loaded().easyInit();
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<RequestObject>(new RequestObject(handle));
}

RequestObject::RequestObject(void* handle) : handle_(handle) {
  static_assert(sizeof errorText_ >= CURL_ERROR_SIZE);
  // What every request of this object shares.
  CURL* curl = static_cast<CURL*>(handle_);
  Setopt(curl, CURLOPT_ERRORBUFFER, errorText_);
  Setopt(curl, CURLOPT_NOSIGNAL, 1L);
  Setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  Setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // HTTP/1.1 keeps header names as the server wrote them.
  Setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  Setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  Setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  Setopt(curl, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
  Setopt(curl, CURLOPT_WRITEFUNCTION, &RequestObject::OnBody);
  Setopt(curl, CURLOPT_WRITEDATA, this);
  Setopt(curl, CURLOPT_HEADERFUNCTION, &RequestObject::OnHeader);
  Setopt(curl, CURLOPT_HEADERDATA, this);
}

RequestObject::~RequestObject() { curl::Loaded().easyCleanup(static_cast<CURL*>(handle_)); }

void RequestObject::SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) {
  resolveMs_ = std::max(resolveMs, 0);
  connectMs_ = std::max(connectMs, 0);
  sendMs_ = std::max(sendMs, 0);
  receiveMs_ = std::max(receiveMs, 0);
}

void RequestObject::SetProxy(ProxySetting setting, const Text& proxy) {
  proxySetting_ = setting;
  proxy_ = setting == ProxySetting::kNamed ? proxy.str() : std::string();
}

void RequestObject::Open(const Text& verb, const Text& url) {
  headers_.clear();
  credentialTarget_.reset();
  user_.clear();
  password_.clear();
  ClearReadings();
  verb_ = verb.str();
  url_ = url.str();
  opened_ = IsToken(verb_);
}

void RequestObject::SetOption(RequestOption option, int value) {
  switch (option) {
    case RequestOption::kSslErrorIgnoreFlags:
      sslErrorIgnoreFlags_ = value;
      break;
    case RequestOption::kEnableRedirects:
      enableRedirects_ = value != 0;
      break;
  }
}

int RequestObject::GetOption(RequestOption option) const {
  switch (option) {
    case RequestOption::kSslErrorIgnoreFlags:
      return sslErrorIgnoreFlags_;
    case RequestOption::kEnableRedirects:
      return enableRedirects_ ? 1 : 0;
  }
  return 0;
}

bool RequestObject::SetCredentials(const Text& user, const Text& password, int target) {
  if (target != 0 && target != 1) return false;
  credentialTarget_ = static_cast<CredentialTarget>(target);
  user_ = user.str();
  password_ = password.str();
  return true;
}

bool RequestObject::SetRequestHeader(const Text& name, const Text& value) {
  // libcurl drops "Name:" with nothing after it but sends "Name;" as an empty header.
  if (!IsToken(name.view())) return false;
  const std::string_view v = value.view();
  if (std::any_of(v.begin(), v.end(), [](char c) { return c == '\r' || c == '\n'; })) return false;
  std::string line = name.str();
  if (value.empty()) {
    line += ';';
  } else {
    line += ": ";
    line += value.view();
  }
  headers_.push_back({std::move(line), name.size()});
  return true;
}

void RequestObject::Send(const Text& body) { Send(Bytes(body.view())); }

void RequestObject::Send(const Bytes& body) {
  ClearReadings();
  if (!opened_) {
    error_ = {.kind = RequestError::Kind::kNotOpened, .detail = "Send before Open"};
    return;
  }
  CURL* curl = static_cast<CURL*>(handle_);
  // Every option that can differ between requests is set here each time, so
  // nothing of the last request carries over and the live connection stays.
  errorText_[0] = '\0';
  Setopt(curl, CURLOPT_URL, url_.c_str());
  Setopt(curl, CURLOPT_FOLLOWLOCATION, enableRedirects_ ? 1L : 0L);
  Setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, LongestLimit({resolveMs_, connectMs_}));
  Setopt(curl, CURLOPT_TIMEOUT_MS, LongestLimit({resolveMs_, connectMs_, sendMs_, receiveMs_}));
  // An empty proxy also keeps libcurl from reading proxy environment variables.
  Setopt(curl, CURLOPT_PROXY, proxy_.c_str());
  Setopt(curl, CURLOPT_SSL_VERIFYPEER, allowInvalidCertificates_ ? 0L : 1L);
  Setopt(curl, CURLOPT_SSL_VERIFYHOST, allowInvalidCertificates_ ? 0L : 2L);
  const bool serverCredentials = credentialTarget_ == CredentialTarget::kServer;
  const bool proxyCredentials = credentialTarget_ == CredentialTarget::kProxy;
  Setopt(curl, CURLOPT_USERNAME, serverCredentials ? user_.c_str() : nullptr);
  Setopt(curl, CURLOPT_PASSWORD, serverCredentials ? password_.c_str() : nullptr);
  Setopt(curl, CURLOPT_HTTPAUTH, serverCredentials ? CURLAUTH_ANY : CURLAUTH_BASIC);
  Setopt(curl, CURLOPT_PROXYUSERNAME, proxyCredentials ? user_.c_str() : nullptr);
  Setopt(curl, CURLOPT_PROXYPASSWORD, proxyCredentials ? password_.c_str() : nullptr);
  Setopt(curl, CURLOPT_PROXYAUTH, proxyCredentials ? CURLAUTH_ANY : CURLAUTH_BASIC);

  // The verb. HEAD must not wait for a body; POST and PUT carry a
  // Content-Length even when empty; other verbs carry the body only when given.
  // Setting the body fields selects POST, so they come first and the verb after.
  const bool withBody = verb_ != "HEAD" && (!body.empty() || verb_ == "POST" || verb_ == "PUT");
  Setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
            withBody ? static_cast<curl_off_t>(body.size()) : curl_off_t{-1});
  Setopt(curl, CURLOPT_POSTFIELDS, withBody ? body.str().data() : nullptr);
  Setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
  if (verb_ == "HEAD") {
    Setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (withBody) {
    Setopt(curl, CURLOPT_NOBODY, 0L);
    Setopt(curl, CURLOPT_POST, 1L);
    if (verb_ != "POST") Setopt(curl, CURLOPT_CUSTOMREQUEST, verb_.c_str());
  } else {
    Setopt(curl, CURLOPT_HTTPGET, 1L);
    if (verb_ != "GET") Setopt(curl, CURLOPT_CUSTOMREQUEST, verb_.c_str());
  }

  // Header lines; "Name:" removes a header libcurl would add by itself.
  const bool viaProxy = proxySetting_ == ProxySetting::kNamed && !proxy_.empty();
  std::vector<curl_slist> serverHeaders, proxyHeaders;
  serverHeaders.reserve(headers_.size() + 3);
  bool haveAccept = false, haveExpect = false, haveContentType = false, haveProxyConnection = false;
  for (HeaderLine& header : headers_) {
    const std::string_view name = header.name();
    haveAccept = haveAccept || EqualsNoCase(name, "Accept");
    haveExpect = haveExpect || EqualsNoCase(name, "Expect");
    haveContentType = haveContentType || EqualsNoCase(name, "Content-Type");
    haveProxyConnection = haveProxyConnection || EqualsNoCase(name, "Proxy-Connection");
    const bool toProxy = viaProxy && EqualsNoCase(name, "Proxy-Authorization");
    (toProxy ? proxyHeaders : serverHeaders).push_back({header.line.data(), nullptr});
  }
  if (!haveAccept) serverHeaders.push_back({kNoAccept, nullptr});
  if (!haveExpect) serverHeaders.push_back({kNoExpect, nullptr});
  if (!haveContentType) serverHeaders.push_back({kNoContentType, nullptr});
  if (viaProxy && !haveProxyConnection) proxyHeaders.push_back({kNoProxyConnection, nullptr});
  Setopt(curl, CURLOPT_HTTPHEADER, Link(serverHeaders));
  Setopt(curl, CURLOPT_PROXYHEADER, Link(proxyHeaders));

  const CURLcode result = curl::Loaded().easyPerform(curl);
  long status = 0;
  if (result == CURLE_OK) curl::Loaded().easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // The lists and the body die with this frame; libcurl must not keep them.
  Setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  Setopt(curl, CURLOPT_PROXYHEADER, nullptr);
  Setopt(curl, CURLOPT_POSTFIELDS, nullptr);

  if (result != CURLE_OK) {
    const bool overflow = result == CURLE_WRITE_ERROR && bodyOverflow_;
    ClearReadings();
    error_ = {.kind = overflow ? RequestError::Kind::kTooLarge : KindOf(result),
              .detail = errorText_[0] != '\0' ? errorText_ : curl::Loaded().easyStrerror(result)};
    return;
  }
  status_ = static_cast<int>(status);
  body_ = Bytes(std::move(bodyBuffer_));
  bodyBuffer_.clear();
}

Text RequestObject::GetAllResponseHeaders() const {
  std::string all;
  for (const auto& [name, value] : responseHeaders_) {
    if (!all.empty()) all += "\r\n";
    all += name;
    all += ": ";
    all += value;
  }
  return Text(std::move(all));
}

void RequestObject::ClearReadings() {
  body_ = Bytes();
  bodyBuffer_.clear();
  bodyOverflow_ = false;
  responseHeaders_.clear();
  status_ = 0;
  error_ = {};
}

std::size_t RequestObject::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto& object = *static_cast<RequestObject*>(self);
  const std::size_t n = size * count;
  if (object.bodyBuffer_.size() + n > kMaxBodyBytes) {
    object.bodyOverflow_ = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  if (object.bodyBuffer_.empty()) {
    // Grow once to the announced length instead of doubling through it.
    curl_off_t announced = -1;
    curl::Loaded().easyGetinfo(static_cast<CURL*>(object.handle_),
                               CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > 0) {
      object.bodyBuffer_.reserve(std::min(static_cast<std::size_t>(announced), kMaxBodyBytes));
    }
  }
  object.bodyBuffer_.append(data, n);
  return n;
}

std::size_t RequestObject::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto& object = *static_cast<RequestObject*>(self);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  };
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect, a 100 Continue or a proxy's CONNECT answer).
    object.responseHeaders_.clear();
  } else if (line.empty()) {
    // the blank line that ends a header block
  } else if ((line.front() == ' ' || line.front() == '\t') && !object.responseHeaders_.empty()) {
    // An obsolete folded line continues the previous value.
    std::string& value = object.responseHeaders_.back().second;
    value += ' ';
    value += trim(line);
  } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    object.responseHeaders_.emplace_back(std::string(line.substr(0, colon)),
                                         std::string(trim(line.substr(colon + 1))));
  }
  return n;
}

}  // namespace cangtou
