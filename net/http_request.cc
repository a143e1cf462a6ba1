#include "net/http_request.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "net/cookies.h"
#include "net/header_list.h"
#include "net/http_text.h"
#include "text/ascii.h"
#include "text/primitives.h"

namespace cangtou {
namespace {

// Added in this order when the probe is nowhere in the header text, any case.
struct DefaultHeader {
  const char* probe;
  const char* line;
  bool withUrl;   // the request URL follows the line
  bool postOnly;  // only for POST
};
constexpr DefaultHeader kDefaultHeaders[] = {
    {"Accept:", "Accept: */*", false, false},
    {"Referer:", "Referer: ", true, false},
    {"Accept-Language:", "Accept-Language: zh-cn", false, false},
    {"User-Agent:", "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)", false, false},
    {"Content-Type:", "Content-Type: application/x-www-form-urlencoded", false, true},
};

// The numbered methods; anything outside 0..7 is GET.
HttpMethod MethodOf(int method) {
  return method < 0 || method > 7 ? HttpMethod::kGet : static_cast<HttpMethod>(method);
}

HttpTimeouts TimeoutsOf(int seconds, const RequestObject* object) {
  if (seconds == -1) return object != nullptr ? object->timeouts : HttpTimeouts{};
  const int ms = seconds < 1 ? 15000 : seconds > INT_MAX / 1000 ? INT_MAX : seconds * 1000;
  return {ms, ms, ms, ms};
}

// Name before the first ":" and value after it, both trimmed; ("", "") without ":".
HttpHeader SplitHeaderLine(const Text& line) {
  const int colon = FindText(line, ":");
  if (colon < 1) return {};
  return {TrimBlanks(TextLeft(line, colon - 1)).str(),
          TrimBlanks(Text(line.view().substr(static_cast<std::size_t>(colon)))).str()};
}

// The header line rule for a text without two-byte characters, where the only
// blank is the space: the same pair as SplitHeaderLine, with fewer copies.
HttpHeader SplitAsciiHeaderLine(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  return {std::string(TrimAscii(line.substr(0, colon), " ")),
          std::string(TrimAscii(line.substr(colon + 1), " "))};
}

// The header text with the default lines it lacks, names capitalised when asked.
Text CompleteHeaderText(const Text& url, HttpMethod method, const HttpRequestOptions& options) {
  Text h = options.headers;
  if (options.addDefaultHeaders) {
    for (const DefaultHeader& row : kDefaultHeaders) {
      if (row.postOnly && method != HttpMethod::kPost) continue;
      if (FindText(h, row.probe, 1, true) >= 1) continue;
      h += "\r\n";
      h += row.line;
      if (row.withUrl) h += url;
    }
  }
  return options.normaliseNames ? NormaliseHeaderNames(h) : h;
}

// Appends the lines of h. One line without CR LF goes as it is; of several,
// empty ones are skipped, and so is "Connection: keep-alive": the connection
// is kept alive anyway.
void AppendHeaderLines(const Text& h, HttpHeaders& headers) {
  auto append = [&](HttpHeader header) {
    if (header.name == "Connection" && header.value == "keep-alive") return;
    headers.push_back(std::move(header));
  };
  if (FindText(h, "\r\n") < 1) {
    headers.push_back(SplitHeaderLine(h));
  } else if (IsAscii(h.view())) {
    // Without two-byte characters the character-wise split is a plain search.
    std::string_view rest = h.view();
    while (!rest.empty()) {
      const std::size_t end = rest.find("\r\n");
      const std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
      if (!line.empty()) append(SplitAsciiHeaderLine(line));
    }
  } else {
    for (const Text& line : SplitText(h, "\r\n")) {
      if (!line.empty()) append(SplitHeaderLine(line));
    }
  }
}

// The cookie text as it is sent: without any "Cookie:" in it, any case.
Text CookieHeaderValue(const Text& cookies) {
  if (cookies.empty() || FindText(cookies, "Cookie:", 1, true) < 1) return cookies;
  return ReplaceText(cookies, "Cookie:", "");
}

Text JoinHeaderLines(const HttpHeaders& headers) {
  std::string all;
  for (const HttpHeader& header : headers) {
    if (!all.empty()) all += "\r\n";
    all += header.name;
    all += ": ";
    all += header.value;
  }
  return Text(std::move(all));
}

Text JoinCookiePairs(const std::vector<Text>& pairs) {
  std::string joined;
  for (const Text& pair : pairs) {
    if (&pair != &pairs.front()) joined += "; ";
    joined += pair.view();
  }
  return Text(std::move(joined));
}

}  // namespace

std::unique_ptr<RequestObject> RequestObject::Create() {
  std::unique_ptr<HttpConnection> connection = HttpConnection::Open();
  if (!connection) return nullptr;
  auto object = std::make_unique<RequestObject>();
  object->connection = std::move(connection);
  return object;
}

HttpCall HttpRequestCall(const Text& url, const HttpRequestOptions& options) {
  const RequestObject* object = options.requestObject;
  HttpCall call{.method = MethodOf(options.method), .url = url.str()};
  call.timeouts = TimeoutsOf(options.timeoutSeconds, object);
  call.proxy = !options.proxy.empty() ? options.proxy.str()
               : object != nullptr    ? object->proxy
                                      : std::string();
  call.followRedirects = !options.noRedirect && (object == nullptr || object->followRedirects);
  call.body = !options.bodyBytes.empty() ? options.bodyBytes.str() : options.data.str();

  HttpHeaders headers;
  if (!options.proxy.empty() && !options.proxyUser.empty()) {
    // Credentials for anyone but the server or the proxy are refused.
    const int target = options.credentialTarget.value_or(1);
    if (target == 0 || target == 1) {
      call.credentials = HttpCredentials{options.proxyUser.str(), options.proxyPassword.str(),
                                         static_cast<CredentialTarget>(target)};
    }
    if (target == 1) {
      const Text userPassword = options.proxyUser + ":" + options.proxyPassword;
      headers.push_back(
          {"Proxy-Authorization", "Basic " + Base64Encode(TextToBytes(userPassword)).str()});
    }
  }
  if (options.cookies != nullptr) {
    headers.push_back({"Cookie", CookieHeaderValue(*options.cookies).str()});
  }
  AppendHeaderLines(CompleteHeaderText(url, call.method, options), headers);
  // The lines a request object refuses are left out; the rest still go.
  std::erase_if(headers, [](const HttpHeader& header) { return !IsSendable(header); });
  call.headers = std::move(headers);
  return call;
}

Bytes HttpRequest(const Text& url, const HttpRequestOptions& options) {
  // The platform object this stands in for needed its component library
  // initialised per thread; libcurl needs no such bracket.
  std::unique_ptr<RequestObject> owned;
  RequestObject* object = options.requestObject;
  if (object == nullptr) {
    owned = RequestObject::Create();
    if (!owned) return {};
    object = owned.get();
  }
  // A lent object that never had a connection (one made by hand, not by
  // Create) is no request object either.
  if (object->connection == nullptr) return {};
  const HttpCall call = HttpRequestCall(url, options);
  // A lent object keeps what this call set on it.
  object->timeouts = call.timeouts;
  object->proxy = call.proxy;
  object->followRedirects = call.followRedirects;

  std::optional<Text> cookies;
  if (options.cookies != nullptr) {
    cookies = CookieHeaderValue(*options.cookies);
    *options.cookies = *cookies;
  }

  HttpResponse response = Perform(call, *object->connection);
  if (options.responseHeaders != nullptr)
    *options.responseHeaders = JoinHeaderLines(response.headers);
  if (options.status != nullptr) *options.status = response.status;

  Text newCookies = JoinCookiePairs(response.newCookies);
  if (options.mergeCookies && cookies) {
    newCookies = MergeCookies(*cookies, newCookies);
    *options.cookies = newCookies;
  }
  if (options.newCookies != nullptr) *options.newCookies = newCookies;
  return std::move(response.body);
}

}  // namespace cangtou
