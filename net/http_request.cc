#include "net/http_request.h"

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

struct DefaultHeader {
  const char* probe;
  const char* line;  // the URL follows when it ends in "Referer: "
  bool postOnly;
};
constexpr DefaultHeader kDefaultHeaders[] = {
    {"Accept:", "Accept: */*", false},
    {"Referer:", "Referer: ", false},
    {"Accept-Language:", "Accept-Language: zh-cn", false},
    {"User-Agent:", "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)", false},
    {"Content-Type:", "Content-Type: application/x-www-form-urlencoded", true},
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

// The pairs of the response's Set-Cookie lines, without their attributes.
Text CollectSetCookies(const Text& responseHeaders) {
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
      h += Text("\r\n") + row.line;
      if (Text(row.probe) == "Referer:") h += url;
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

  if (FindText(h, "\r\n") < 1) {
    const auto [name, value] = SplitHeaderLine(h);
    request->SetRequestHeader(name, value);
  } else {
    for (const Text& line : SplitText(h, "\r\n")) {
      if (line.empty()) continue;
      const auto [name, value] = SplitHeaderLine(line);
      // The connection is kept alive anyway; the header itself is not sent.
      if (name == "Connection" && value == "keep-alive") continue;
      request->SetRequestHeader(name, value);
    }
  }

  if (!options.bodyBytes.empty()) {
    request->Send(options.bodyBytes);
  } else {
    request->Send(options.data);
  }

  Bytes body = request->ResponseBody();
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
