#include "net/http_request.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "net/cookies.h"
#include "net/header_list.h"
#include "net/http_text.h"
#include "text/primitives.h"

namespace cangtou {
namespace {

constexpr const char* kVerbs[] = {"GET",     "POST",   "HEAD",  "PUT",
                                  "OPTIONS", "DELETE", "TRACE", "CONNECT"};

// Added in this order when the probe is nowhere in the header text, any case.
struct DefaultHeader {
  const char* probe;
  const char* line;
  bool withUrl;   // the request URL follows the line
  bool postOnly;  // only for method 1
};
constexpr DefaultHeader kDefaultHeaders[] = {
    {"Accept:", "Accept: */*", false, false},
    {"Referer:", "Referer: ", true, false},
    {"Accept-Language:", "Accept-Language: zh-cn", false, false},
    {"User-Agent:", "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)", false, false},
    {"Content-Type:", "Content-Type: application/x-www-form-urlencoded", false, true},
};

int TimeoutMilliseconds(int seconds) {
  if (seconds < 1) return 15000;
  return seconds > INT_MAX / 1000 ? INT_MAX : seconds * 1000;
}

// Name before the first ":" and value after it, both trimmed; ("", "") without ":".
std::pair<Text, Text> SplitHeaderLine(const Text& line) {
  const int colon = FindText(line, ":");
  if (colon < 1) return {};
  return {TrimBlanks(TextLeft(line, colon - 1)),
          TrimBlanks(Text(line.view().substr(static_cast<std::size_t>(colon))))};
}

bool IsAscii(std::string_view s) {
  return std::none_of(s.begin(), s.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The header line rule for a text without two-byte characters, where the only
// blank is the space: the same pair as SplitHeaderLine, with fewer copies.
std::pair<Text, Text> SplitAsciiHeaderLine(std::string_view line) {
  auto trim = [](std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  };
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  return {Text(trim(line.substr(0, colon))), Text(trim(line.substr(colon + 1)))};
}

// The pairs of the response's Set-Cookie lines, without their attributes.
Text CollectSetCookies(const Text& responseHeaders) {
  if (responseHeaders.view().find("Set-Cookie") == std::string_view::npos) return {};
  std::string collected;
  for (const Text& line : SplitText(responseHeaders, "\r\n")) {
    if (TextBefore(line, ": ") != "Set-Cookie") continue;
    const Text piece = FindText(line, ";") < 1 ? TrimBlanks(ReplaceText(line, "Set-Cookie:", ""))
                                               : TrimBlanks(TextBetween(line, "Set-Cookie:", ";"));
    collected += piece.view();
    collected += "; ";
  }
  if (collected.ends_with("; ")) collected.resize(collected.size() - 2);
  return Text(std::move(collected));
}

}  // namespace

Bytes HttpRequest(const Text& url, const HttpRequestOptions& options) {
  // The platform object this stands in for needed its component library
  // initialised per thread; libcurl needs no such bracket.
  const int method = options.method < 0 || options.method > 7 ? 0 : options.method;
  const Text verb = kVerbs[method];

  std::unique_ptr<RequestObject> owned;
  RequestObject* request = options.requestObject;
  if (request == nullptr) {
    owned = RequestObject::Create();
    if (!owned) return {};
    request = owned.get();
  }

  if (options.timeoutSeconds != -1) {
    const int t = TimeoutMilliseconds(options.timeoutSeconds);
    request->SetTimeouts(t, t, t, t);
  }
  if (!options.proxy.empty()) request->SetProxy(ProxySetting::kNamed, options.proxy);
  request->Open(verb, url);
  if (options.noRedirect) request->SetOption(RequestOption::kEnableRedirects, 0);
  request->SetOption(RequestOption::kSslErrorIgnoreFlags, 0x3300);
  if (options.allowInvalidCertificates) request->AllowInvalidCertificates(true);

  Text h = options.headers;
  if (options.addDefaultHeaders) {
    for (const DefaultHeader& row : kDefaultHeaders) {
      if (row.postOnly && method != 1) continue;
      if (FindText(h, row.probe, 1, true) >= 1) continue;
      h += "\r\n";
      h += row.line;
      if (row.withUrl) h += url;
    }
  }
  if (options.normaliseNames) h = NormaliseHeaderNames(h);

  if (!options.proxy.empty() && !options.proxyUser.empty()) {
    const int target = options.credentialTarget.value_or(1);
    request->SetCredentials(options.proxyUser, options.proxyPassword, target);
    if (target == 1) {
      const Text userPassword = options.proxyUser + ":" + options.proxyPassword;
      request->SetRequestHeader("Proxy-Authorization",
                                Text("Basic ") + Base64Encode(TextToBytes(userPassword)));
    }
  }

  std::optional<Text> cookies;
  if (options.cookies != nullptr) {
    cookies = *options.cookies;
    if (!cookies->empty() && FindText(*cookies, "Cookie:", 1, true) >= 1) {
      cookies = ReplaceText(*cookies, "Cookie:", "");
      *options.cookies = *cookies;
    }
    request->SetRequestHeader("Cookie", *cookies);
  }

  // The connection is kept alive anyway; that header line itself is not sent.
  auto setLine = [&](const std::pair<Text, Text>& header) {
    if (header.first == "Connection" && header.second == "keep-alive") return;
    request->SetRequestHeader(header.first, header.second);
  };
  if (FindText(h, "\r\n") < 1) {
    const auto [name, value] = SplitHeaderLine(h);
    request->SetRequestHeader(name, value);
  } else if (IsAscii(h.view())) {
    // Without two-byte characters the character-wise split is a plain search.
    std::string_view rest = h.view();
    while (!rest.empty()) {
      const std::size_t end = rest.find("\r\n");
      const std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
      if (!line.empty()) setLine(SplitAsciiHeaderLine(line));
    }
  } else {
    for (const Text& line : SplitText(h, "\r\n")) {
      if (!line.empty()) setLine(SplitHeaderLine(line));
    }
  }

  if (!options.bodyBytes.empty()) {
    request->Send(options.bodyBytes);
  } else {
    request->Send(options.data);
  }

  Bytes body = request->TakeResponseBody();
  const Text responseHeaders = request->GetAllResponseHeaders();
  const int status = request->Status();
  if (options.responseHeaders != nullptr) *options.responseHeaders = responseHeaders;
  if (options.status != nullptr) *options.status = status;

  Text newCookies = CollectSetCookies(responseHeaders);
  if (options.mergeCookies && cookies) {
    newCookies = MergeCookies(*cookies, newCookies);
    *options.cookies = newCookies;
  }
  if (options.newCookies != nullptr) *options.newCookies = newCookies;
  return body;
}

}  // namespace cangtou
