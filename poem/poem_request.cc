#include "poem/poem_request.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "net/header_list.h"
#include "net/http_request.h"
#include "poem/script_escape.h"
#include "text/numbers.h"
#include "text/primitives.h"

namespace cangtou {

Text PoemRequestUrl(const Text& name, const Text& host, const PoemChoices& choices) {
  Text url = "http://" + host + "/fasong.php?w=" + ScriptEscape(name) +
             "%20&num=" + IntToText(choices.num) + "&type=" + IntToText(choices.type) +
             "&yayuntype=" + IntToText(choices.rhyme);
  if (!choices.theme.empty()) url += "&theme=" + ScriptEscape(choices.theme);
  return url;
}

Text PoemRequestHeaderText(const Text& host) {
  HeaderList headers;
  headers.Add("Accept", "*/*");
  headers.Add("Content-Type", "application/x-www-form-urlencoded");
  headers.Add("Accept-Language", "zh-Hans-CN,zh-Hans;q=0.5");
  headers.Add("User-Agent",
              "Mozilla/5.0 (Windows NT 10.0; WOW64; Trident/7.0; rv:11.0) like Gecko");
  headers.Add("Host", host);
  headers.Add("Connection", "Keep-Alive");
  headers.Add("Cache-Control", "no-cache");
  return headers.ToHeaderText();
}

Text FetchPoemPage(const Text& name, const Text& host, const PoemChoices& choices) {
  // An empty cookie text, given: the request then carries an empty Cookie header.
  Text cookies;
  HttpCall call =
      HttpRequestCall(PoemRequestUrl(name, host, choices),
                      {.method = 0, .cookies = &cookies, .headers = PoemRequestHeaderText(host)});
  call.maxBodyBytes = kMaxPoemPageBytes;
  HttpResponse response = Perform(call);
  // The window shows no poem either way; the log tells the two cases apart.
  if (response.error) {
    std::fprintf(stderr, "cangtou: no poem service at %s (%s: %s)\n", host.c_str(),
                 ErrorKindName(response.error.kind).data(), response.error.detail.c_str());
  } else if (std::string_view page = response.body.view();
             page.substr(0, page.find('\0')).find("commetcontentNew") == std::string_view::npos) {
    std::fprintf(stderr, "cangtou: the poem service at %s sent no poem (status %d)\n", host.c_str(),
                 response.status);
  }
  // Moved, not copied: a page near the cap must not cost twice its size.
  return BytesToText(std::move(response.body));
}

}  // namespace cangtou
