// Composing poems on the real verse index: the program's request (7
// characters, head, quatrain) for names of 2, 3 and 4 characters, and the
// cost of opening the index. Without the index every benchmark is skipped.
//
//   build-release/bench/service/compose_bench [--index PATH]
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "service/core/compose.h"
#include "service/core/verse_index.h"

namespace {

using namespace cangtou::poemsvc;

std::string g_indexPath = REAL_INDEX;

const VerseIndex* Index() {
  static std::unique_ptr<VerseIndex> index = [] {
    auto opened = VerseIndex::Open(g_indexPath);
    return opened ? std::make_unique<VerseIndex>(std::move(*opened)) : nullptr;
  }();
  return index.get();
}

// Names nobody tuned for: common surnames and given-name characters, cycled.
const std::u32string kNames2[] = {U"张伟", U"王芳", U"李娜", U"刘洋",
                                  U"陈静", U"杨帆", U"赵敏", U"黄磊"};
const std::u32string kNames3[] = {U"张小明", U"王秀英", U"李建国", U"刘德华",
                                  U"陈晓东", U"周杰伦", U"吴亦凡", U"孙俪娜"};
const std::u32string kNames4[] = {U"欧阳春晓", U"司马相如", U"诸葛孔明", U"上官婉儿",
                                  U"东方明珠", U"慕容雪村", U"皇甫嵩山", U"令狐冲天"};

template <std::size_t N>
void Compose(benchmark::State& state, const std::u32string (&names)[N],
             std::u32string_view theme = U"") {
  const VerseIndex* index = Index();
  if (!index) {
    state.SkipWithError(("no verse index at " + g_indexPath).c_str());
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    Poem poem = ComposePoem(*index, {.name = names[i++ % N],
                                     .lineLength = 7,
                                     .placement = Placement::kHead,
                                     .rhyme = RhymeScheme::kQuatrain,
                                     .theme = std::u32string(theme)});
    benchmark::DoNotOptimize(poem);
  }
}

void BM_Compose2(benchmark::State& s) { Compose(s, kNames2); }
void BM_Compose3(benchmark::State& s) { Compose(s, kNames3); }
void BM_Compose4(benchmark::State& s) { Compose(s, kNames4); }
BENCHMARK(BM_Compose2)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Compose3)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Compose4)->Repetitions(5)->ReportAggregatesOnly(true);
// With a theme, the lines also lean toward it (as /api/poem?theme=秋月 asks).
void BM_Compose3Themed(benchmark::State& s) { Compose(s, kNames3, U"秋月"); }
BENCHMARK(BM_Compose3Themed)->Repetitions(5)->ReportAggregatesOnly(true);

// The spread over many names: each poem's own CPU time (the thread's clock,
// so other work on a shared machine does not count), median and p99, at 7
// and 5 characters. Names: surnames and given-name characters, crossed.
constexpr std::u32string_view kSurnames =
    U"张王李赵刘陈杨黄周吴徐孙马朱胡郭何林罗高郑梁谢宋唐许韩冯邓曹彭曾萧田董潘袁蔡蒋余于杜叶程苏魏"
    U"吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦傅方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱"
    U"严覃武戴莫孔向汤";
constexpr std::u32string_view kGiven =
    U"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏辉建国文斌宇浩凯健俊帆雪琳晶欣怡梓"
    U"涵子轩一诺佳宁博雨思晨嘉瑞泽天海峰志新春燕月松梅云飞龙凤";

double ThreadMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void Spread(benchmark::State& state, int length) {
  const VerseIndex* index = Index();
  if (!index) {
    state.SkipWithError(("no verse index at " + g_indexPath).c_str());
    return;
  }
  std::vector<double> micros;
  std::size_t i = 0;
  for (auto _ : state) {
    // 2, 3 and 4 characters in turn.
    std::u32string name(1, kSurnames[i % kSurnames.size()]);
    for (std::size_t k = 0; k <= i % 3; ++k)
      name += kGiven[(i * 7 + k * 13 + i / kSurnames.size()) % kGiven.size()];
    ++i;
    const double t0 = ThreadMicros();
    Poem poem = ComposePoem(*index, {.name = name,
                                     .lineLength = length,
                                     .placement = Placement::kHead,
                                     .rhyme = RhymeScheme::kQuatrain});
    micros.push_back(ThreadMicros() - t0);
    benchmark::DoNotOptimize(poem);
  }
  std::sort(micros.begin(), micros.end());
  auto at = [&](double p) {
    return micros.empty()
               ? 0.0
               : micros[std::min(micros.size() - 1,
                                 static_cast<std::size_t>(p * static_cast<double>(micros.size())))];
  };
  state.counters["p50_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
}
void BM_ComposeSpread7(benchmark::State& s) { Spread(s, 7); }
void BM_ComposeSpread5(benchmark::State& s) { Spread(s, 5); }
BENCHMARK(BM_ComposeSpread7)->Iterations(20000);
BENCHMARK(BM_ComposeSpread5)->Iterations(20000);

// Opening maps the file and checks its tables; the page cache is warm after
// the first round, as it is for a server started beside a fresh build.
void BM_Open(benchmark::State& state) {
  if (!Index()) {
    state.SkipWithError(("no verse index at " + g_indexPath).c_str());
    return;
  }
  for (auto _ : state) {
    auto index = VerseIndex::Open(g_indexPath);
    benchmark::DoNotOptimize(index);
  }
  state.counters["index_MB"] = static_cast<double>(Index()->fileSize()) / (1 << 20);
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--index") == 0) {
      g_indexPath = argv[i + 1];
      std::memmove(argv + i, argv + i + 2, sizeof(char*) * static_cast<std::size_t>(argc - i - 1));
      argc -= 2;
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
