#include "poem/poem_request.h"

#include "net/header_list.h"
#include "net/http_request.h"
#include "poem/script_escape.h"
#include "text/primitives.h"

namespace cangtou {

Text PoemRequestUrl(const Text& name, const Text& host) {
  return "http://" + host + "/fasong.php?w=" + ScriptEscape(name) + "%20&num=7&type=1&yayuntype=3";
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

Text FetchPoemPage(const Text& name, const Text& host) {
  // An empty cookie text, given: the request then carries an empty Cookie header.
  Text cookies;
  const Bytes body =
      HttpRequest(PoemRequestUrl(name, host),
                  {.method = 0, .cookies = &cookies, .headers = PoemRequestHeaderText(host)});
  return BytesToText(body);
}

}  // namespace cangtou
