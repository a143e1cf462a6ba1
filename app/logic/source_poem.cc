/*
 * Fetches a source poem by number from the poem service over plain HTTP and turns the answer into
 * the text the dialog shows, with a separate GBK message for each kind of failure.
 * OnShowSourcePoem shows a placeholder at once and lets a started thread replace it.
 */
#include "app/logic/source_poem.h"

#include "net/http_request.h"
#include "text/codec.h"
#include "text/numbers.h"
#include "text/primitives.h"

namespace cangtou {

Text SourcePoemUrl(const Text& host, long long number) {
  return "http://" + host + "/source?poem=" + Text(std::to_string(number));
}

SourcePoemAnswer FetchSourcePoem(const Text& host, long long number) {
  HttpCall call = HttpRequestCall(SourcePoemUrl(host, number));
  // The body is capped at 1 MiB.
  call.maxBodyBytes = std::size_t{1} << 20;  // a poem page is a few KB
  const HttpResponse response = Perform(call);
  if (response.error) return {.poem = {}, .error = "连不上诗的服务，没能取到全诗。"_gbk};
  if (response.status == 404) return {.poem = {}, .error = "诗的服务不认得这首诗。"_gbk};
  if (response.status != 200)
    return {.poem = {},
            .error = "诗的服务没有给出全诗（状态 "_gbk + IntToText(response.status) + "）。"_gbk};
  SourcePoem poem = ReadSourcePoem(BytesToText(response.body));
  if (poem.lines.empty()) return {.poem = {}, .error = "诗的服务给的页面里没有这首诗。"_gbk};
  return {.poem = std::move(poem), .error = {}};
}

Text SourcePoemText(const SourcePoemAnswer& answer) {
  if (!answer.error.empty()) return answer.error;
  Text text = answer.poem.credit ? CreditText(*answer.poem.credit) + "\n" : Text();
  for (const Text& line : answer.poem.lines) text += line + "\n";
  return text;
}

void OnShowSourcePoem(WindowServices& services, const ProgramState& state, long long number) {
  // A number of zero or below shows nothing.
  if (number <= 0) return;
  services.ShowSourcePoem(number, "正在取全诗……"_gbk);
  // The host is read here on the calling thread and captured by value, so the thread never touches
  // state. services is captured by reference and must outlive the thread.
  const Text host = state.PoemServiceHost();
  const bool started = services.StartThread([&services, host, number] {
    services.ShowSourcePoem(number, SourcePoemText(FetchSourcePoem(host, number)));
  });
  if (!started) services.ShowSourcePoem(number, "没能取全诗：无法启动线程。"_gbk);
}

}  // namespace cangtou
