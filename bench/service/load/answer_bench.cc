// What one answer costs inside the server, without the network: decoding the
// program's request, composing on the real index, rendering the GBK page.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>

#include "service/core/compose.h"
#include "service/core/verse_index.h"
#include "service/server/page.h"
#include "service/server/query.h"
#include "service/server/routes.h"

namespace {

using namespace cangtou::poemsvc;

// Opens the index once per process and keeps it in a static optional. A missing file or a failed
// Open gives nullptr, and every benchmark here then skips.
const VerseIndex* RealIndex() {
  static const std::optional<VerseIndex> index = []() -> std::optional<VerseIndex> {
    if (!std::filesystem::exists(REAL_INDEX)) return std::nullopt;
    auto opened = VerseIndex::Open(REAL_INDEX);
    if (!opened) return std::nullopt;
    return std::move(*opened);
  }();
  return index ? &*index : nullptr;
}

// The request as the program sends it: the name in %u escapes with a trailing %20, plus the
// length, type and rhyme fields.
constexpr std::string_view kProgramTarget =
    "/fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3";

void BM_AnswerProgramRequest(benchmark::State& state) {
  const VerseIndex* index = RealIndex();
  if (!index) return state.SkipWithError("no real verse index built");
  // Respond only sees a Composer, so the lambda binds the index. It captures a pointer to the
  // static index, which outlives the benchmark.
  const Composer compose = [index](const PoemRequest& r) { return ComposePoem(*index, r); };
  for (auto _ : state) benchmark::DoNotOptimize(Respond("GET", kProgramTarget, compose));
}
BENCHMARK(BM_AnswerProgramRequest);

void BM_RenderPoemPage(benchmark::State& state) {
  const VerseIndex* index = RealIndex();
  if (!index) return state.SkipWithError("no real verse index built");
  // The poem is composed once with a fixed seed, so only the GBK rendering of the same poem is
  // timed.
  const Poem poem = ComposePoem(*index, {.name = U"张三", .seed = 1});
  for (auto _ : state) benchmark::DoNotOptimize(RenderPoemPage(U"张三", poem));
}
BENCHMARK(BM_RenderPoemPage);

void BM_DecodeName(benchmark::State& state) {
  for (auto _ : state) {
    // Times the decoding of a %u-escaped value together with the HanOnly filter on its result.
    benchmark::DoNotOptimize(HanOnly(*DecodeQueryValue("%u5F20%u4E09%u4E30%20")));
  }
}
BENCHMARK(BM_DecodeName);

}  // namespace

BENCHMARK_MAIN();
