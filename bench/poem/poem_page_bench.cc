// Cutting the poem out of a page: linear in the page's size, also for a page
// made of nothing but poem-element openings before one end (the pieces
// between them overlap and would add up to the square of the page).
#include <benchmark/benchmark.h>

#include <string>

#include "poem/poem_page.h"
#include "text/extract.h"

namespace cangtou {
namespace {

const std::string kOpening = "<div class='commetcontentNew'>";

Text MarkerPage(std::size_t bytes) {
  std::string page;
  page.reserve(bytes + 16);
  while (page.size() + kOpening.size() <= bytes) page += kOpening;
  return Text(page + "</div></li>");
}

void BM_CutPoemLinesFromMarkers(benchmark::State& state) {
  const Text page = MarkerPage(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(CutPoemLines(page));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CutPoemLinesFromMarkers)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// Every piece of the same page: bounded by the extraction budget, whatever
// the page's size.
void BM_ExtractBetweenAllFromMarkers(benchmark::State& state) {
  const Text page = MarkerPage(static_cast<std::size_t>(state.range(0)));
  TextArray pieces;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExtractBetweenAll(page, "commetcontentNew", "</div></li>", pieces));
  }
  state.counters["pieces"] = Count(pieces);
}
BENCHMARK(BM_ExtractBetweenAllFromMarkers)
    ->Arg(1 << 20)
    ->Arg(16 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cangtou

BENCHMARK_MAIN();
