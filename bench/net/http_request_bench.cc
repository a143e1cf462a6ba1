// Keep-alive GETs of a 20 KB body from a loopback server: HttpRequest with a
// borrowed request object against a plain libcurl loop sending the same
// header lines, in the same run; then a new connection per request; then
// cookie merging at growing sizes. Prints the overhead ratios at the end;
// on a busy machine the CPU-time ratio is the steadier one.
//
//   build-release/bench/net/net_bench --benchmark_repetitions=10
//     --benchmark_enable_random_interleaving=true --benchmark_filter=Reused
//
// Random interleaving spreads the load of a shared machine over both loops.
// (Alternating single requests between two connections does not: the
// second connection's server thread has to be woken each time.)
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <string>

#include "net/cookies.h"
#include "net/http_request.h"
#include "testsupport/loopback_server.h"

namespace cangtou {
namespace {

testing::LoopbackServer& Server() {
  static testing::LoopbackServer* server = [] {
    auto* s = new testing::LoopbackServer({.record = false});
    s->Script("/page", {.status = 200,
                        .headers = {{"Content-Type", "text/html"}},
                        .body = std::string(20 * 1024, 'p')});
    return s;
  }();
  return *server;
}

const char* const kHeaderLines[] = {
    "Accept: */*", "Accept-Language: zh-cn",
    "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Options set once, as a plain libcurl program would.
CURL* PlainHandle(const std::string& url, curl_slist*& headers, std::string& body) {
  CURL* curl = curl_easy_init();
  headers = nullptr;
  for (const char* line : kHeaderLines) headers = curl_slist_append(headers, line);
  headers = curl_slist_append(headers, ("Referer: " + url).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  return curl;
}

// The measured loop of the plain handles: one GET per iteration, checked.
void RunPlainLoop(benchmark::State& state, CURL* curl, curl_slist* headers, std::string& body) {
  for (auto _ : state) {
    body.clear();
    curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200 || body.size() != 20 * 1024) state.SkipWithError("bad response");
  }
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
}

void BM_PlainCurlReused(benchmark::State& state) {
  const std::string url = Server().Url("/page");
  curl_slist* headers;
  std::string body;
  CURL* curl = PlainHandle(url, headers, body);
  RunPlainLoop(state, curl, headers, body);
}

std::size_t IgnoreHeader(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// The same plain loop with the settings the request object makes: time-outs,
// a header callback, HTTP/1.1 only, http and https only.
void BM_PlainCurlReusedSameSettings(benchmark::State& state) {
  const std::string url = Server().Url("/page");
  curl_slist* headers;
  std::string body;
  CURL* curl = PlainHandle(url, headers, body);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 15000L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 15000L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &IgnoreHeader);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  RunPlainLoop(state, curl, headers, body);
}

void BM_HttpRequestReused(benchmark::State& state) {
  const Text url(Server().Url("/page"));
  auto object = RequestObject::Create();
  for (auto _ : state) {
    int status = 0;
    const Bytes body = HttpRequest(url, {.status = &status, .requestObject = object.get()});
    if (status != 200 || body.size() != 20 * 1024) state.SkipWithError("bad response");
  }
}

void BM_PlainCurlNewHandle(benchmark::State& state) {
  const std::string url = Server().Url("/page");
  for (auto _ : state) {
    curl_slist* headers;
    std::string body;
    CURL* curl = PlainHandle(url, headers, body);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    if (body.size() != 20 * 1024) state.SkipWithError("bad response");
  }
}

void BM_HttpRequestNewObject(benchmark::State& state) {
  const Text url(Server().Url("/page"));
  for (auto _ : state) {
    const Bytes body = HttpRequest(url);
    if (body.size() != 20 * 1024) state.SkipWithError("bad response");
  }
}

// Two jars of n pairs each, half the names shared.
void BM_MergeCookies(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  std::string held, received;
  for (int i = 0; i < n; ++i) {
    held += (i ? "; h" : "h") + std::to_string(i) + "=1";
    received += (i ? "; h" : "h") + std::to_string(i * 2) + "=2";
  }
  const Text h(held), r(received);
  for (auto _ : state) benchmark::DoNotOptimize(MergeCookies(h, r));
  state.SetComplexityN(n);
}

BENCHMARK(BM_PlainCurlReused)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCurlReusedSameSettings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HttpRequestReused)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCurlNewHandle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HttpRequestNewObject)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeCookies)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

struct Times {
  double real = 0, cpu = 0;
};

// Keeps the median real and CPU time per iteration of each benchmark.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (median || single) {
        medians[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, Times> medians;
};

}  // namespace
}  // namespace cangtou

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  cangtou::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& m = reporter.medians;
  auto ratio = [&](const char* ours, const char* plain) {
    if (m.count(ours) && m.count(plain) && m[plain].real > 0 && m[plain].cpu > 0) {
      std::printf("%s / %s: real time %.3f, CPU time %.3f\n", ours, plain,
                  m[ours].real / m[plain].real, m[ours].cpu / m[plain].cpu);
    }
  };
  ratio("BM_HttpRequestReused", "BM_PlainCurlReused");
  ratio("BM_HttpRequestReused", "BM_PlainCurlReusedSameSettings");
  ratio("BM_HttpRequestNewObject", "BM_PlainCurlNewHandle");
  ratio("BM_HttpRequestNewObject", "BM_HttpRequestReused");
  benchmark::Shutdown();
}
