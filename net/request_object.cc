#include "net/request_object.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace cangtou {
namespace {

thread_local int creationFailures = 0;

// curl_global_init is not itself safe to race; every handle comes through here.
bool InitCurlOnce() {
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

bool IsTokenChar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool IsToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return IsTokenChar(static_cast<unsigned char>(c));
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

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// curl_slist_append copies; a failed append (no memory) keeps the list as it was.
void AppendLine(Slist& list, const std::string& line) {
  if (curl_slist* grown = curl_slist_append(list.get(), line.c_str())) {
    list.release();
    list.reset(grown);
  }
}

}  // namespace

RequestObject::CreationFailureForTesting::CreationFailureForTesting() { ++creationFailures; }
RequestObject::CreationFailureForTesting::~CreationFailureForTesting() { --creationFailures; }

std::unique_ptr<RequestObject> RequestObject::Create() {
  if (creationFailures > 0 || !InitCurlOnce()) return nullptr;
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<RequestObject>(new RequestObject(handle));
}

RequestObject::RequestObject(void* handle) : handle_(handle) {}

RequestObject::~RequestObject() { curl_easy_cleanup(static_cast<CURL*>(handle_)); }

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
  if (!IsToken(name.view())) return false;
  if (value.view().find_first_of("\r\n") != std::string_view::npos) return false;
  headers_.emplace_back(name.str(), value.str());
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
  // Reset drops every option of the last request but keeps the live
  // connection, so each request starts from a known state and still reuses it.
  curl_easy_reset(curl);

  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // HTTP/1.1 keeps header names as the server wrote them.
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, enableRedirects_ ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, LongestLimit({resolveMs_, connectMs_}));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                   LongestLimit({resolveMs_, connectMs_, sendMs_, receiveMs_}));
  // An empty proxy also keeps libcurl from reading proxy environment variables.
  curl_easy_setopt(curl, CURLOPT_PROXY, proxy_.c_str());
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (allowInvalidCertificates_) {
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  if (credentialTarget_ == CredentialTarget::kServer) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, user_.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
  } else if (credentialTarget_ == CredentialTarget::kProxy) {
    curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user_.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password_.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
  }

  // The verb. HEAD must not wait for a body; POST and PUT carry a
  // Content-Length even when empty; other verbs carry the body only when given.
  const auto bodySize = static_cast<curl_off_t>(body.size());
  if (verb_ == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (!body.empty() || verb_ == "POST" || verb_ == "PUT") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.empty() ? "" : body.str().data());
    if (verb_ != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb_.c_str());
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    if (verb_ != "GET") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb_.c_str());
  }

  // Header lines. libcurl sends "Name;" as a header with an empty value, and
  // "Name:" removes a header it would add by itself.
  const bool viaProxy = proxySetting_ == ProxySetting::kNamed && !proxy_.empty();
  Slist serverHeaders, proxyHeaders;
  bool haveAccept = false, haveExpect = false, haveContentType = false;
  for (const auto& [name, value] : headers_) {
    haveAccept = haveAccept || EqualsNoCase(name, "Accept");
    haveExpect = haveExpect || EqualsNoCase(name, "Expect");
    haveContentType = haveContentType || EqualsNoCase(name, "Content-Type");
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    const bool forProxy = viaProxy && EqualsNoCase(name, "Proxy-Authorization");
    AppendLine(forProxy ? proxyHeaders : serverHeaders, line);
  }
  if (!haveAccept) AppendLine(serverHeaders, "Accept:");
  if (!haveExpect) AppendLine(serverHeaders, "Expect:");
  if (!haveContentType) AppendLine(serverHeaders, "Content-Type:");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, serverHeaders.get());
  curl_easy_setopt(curl, CURLOPT_PROXYHEADER, proxyHeaders.get());
  curl_easy_setopt(curl, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);

  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &RequestObject::OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &RequestObject::OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);

  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  if (result == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // The lists and the error buffer die with this frame; libcurl must not keep them.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_PROXYHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);

  if (result != CURLE_OK) {
    const bool overflow = result == CURLE_WRITE_ERROR && bodyOverflow_;
    ClearReadings();
    error_ = {.kind = overflow ? RequestError::Kind::kTooLarge : KindOf(result),
              .detail = errorText[0] != '\0' ? errorText : curl_easy_strerror(result)};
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
