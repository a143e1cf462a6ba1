// Composing poems on the real verse index: the program's request (7
// characters, head, quatrain) for names of 2, 3 and 4 characters, and the
// cost of opening the index. Without the index every benchmark is skipped.
//
//   build-release/bench/service/compose_bench [--index PATH]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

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
