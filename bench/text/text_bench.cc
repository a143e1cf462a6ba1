// The text primitives on a generated GBK page (ASCII markup mixed with
// Chinese text), beside plain std::string_view / std::string loops on the
// same input in the same run. Arg: page size in MiB.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>

#include "text/codec.h"
#include "text/extract.h"
#include "text/primitives.h"

namespace cangtou {
namespace {

// About half markup, half Chinese, with the poem element near the end so a
// search has to cross the whole page.
const Text& Page(std::size_t mib) {
  // Pages are cached per size so that building them stays out of the timings and every benchmark
  // with the same size sees identical bytes. operator[] inserts an empty Text, and empty is the
  // mark for a page not built yet.
  static std::map<std::size_t, Text> pages;
  auto& page = pages[mib];
  if (!page.empty()) return page;
  // A fixed seed makes the page identical across runs.
  std::mt19937 rng(42);
  const Text words[] = {"春眠不觉晓"_gbk, "处处闻啼鸟"_gbk, "夜来风雨声"_gbk,
                        "花落知多少"_gbk, "，"_gbk,         "。"_gbk};
  std::string s;
  const std::size_t size = mib << 20;
  s.reserve(size + 4096);
  // Generation stops 1024 bytes short of the target to leave room for the closing poem element.
  // For 1 MiB, size is 1048576 and the loop ends once the page reaches 1047552 bytes.
  while (s.size() < size - 1024) {
    s += "<li><div class='comment'><a href=\"/shi/";
    s += std::to_string(rng() % 100000);
    s += ".html\">";
    for (int i = 0; i < 6; ++i) s += words[rng() % 6].str();
    s += "</a><font color=red><b>";
    // Only the first four words are picked here, so the bold element never holds bare punctuation.
    s += words[rng() % 4].str();
    s += "</b></font><br/></div></li>\r\n";
  }
  // The only commetcontentNew on the page comes last, so a search for it scans the whole page.
  s += ("<li><div class='commetcontentNew'><font color=red><b>张</b></font>灯结彩迎新春，<br/>"
        "<font color=red><b>三</b></font>春花发满枝头。<br/></div></li>"_gbk)
           .str();
  page = Text(std::move(s));
  return page;
}

void SetBytes(benchmark::State& state, std::size_t n) {
  // Throughput is iterations × page bytes, so both variants report on the same input size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_FindText(benchmark::State& state) {
  const Text& page = Page(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(FindText(page, "commetcontentNew"));
  SetBytes(state, page.size());
}

void BM_StringViewFind(benchmark::State& state) {
  const Text& page = Page(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(page.view().find("commetcontentNew"));
  SetBytes(state, page.size());
}

void BM_ReplaceText(benchmark::State& state) {
  const Text& page = Page(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReplaceText(page, "<b>", "", {.matchCase = true}));
  SetBytes(state, page.size());
}

// The plain loop: find, append the gap and the replacement, go on.
std::string PlainReplace(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  std::size_t p = 0;
  // Each search resumes past the previous match, so matches never overlap. For s = "a<b>c<b>" and
  // from = "<b>", the loop appends "a" and then "c", p ends at 8, and the tail appended after the
  // loop is empty.
  for (std::size_t q; (q = s.find(from, p)) != std::string_view::npos; p = q + from.size()) {
    out.append(s.substr(p, q - p));
    out.append(to);
  }
  out.append(s.substr(p));
  return out;
}

void BM_PlainReplace(benchmark::State& state) {
  const Text& page = Page(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(PlainReplace(page.view(), "<b>", ""));
  SetBytes(state, page.size());
}

// The page cleaning passes as the poem parser runs them (case folded).
void BM_ReplaceManyCleaning(benchmark::State& state) {
  const Text& page = Page(static_cast<std::size_t>(state.range(0)));
  // The GBK forms are encoded once, outside the timed loop.
  const Text comma = "，"_gbk, stop = "。"_gbk, commaBreak = "，\r\n"_gbk, stopBreak = "。\r\n"_gbk;
  for (auto _ : state) {
    // The passes run in order. If '>' were stripped first, "<font color=red>" would lose its '>'
    // and no longer match the first list. The break after comma and stop comes last.
    Text t = ReplaceMany(
        page, {},
        {{"'", ""}, {"<font color=red>", ""}, {"<b>", ""}, {"</b>", ""}, {"</font>", ""}});
    t = ReplaceMany(t, {}, {{">", ""}, {"<br/", ""}});
    t = ReplaceMany(t, {}, {{comma, commaBreak}, {stop, stopBreak}});
    benchmark::DoNotOptimize(t);
  }
  SetBytes(state, page.size());
}

// The plain equivalent copies the page and then makes one full pass per pattern, nine passes in
// all.
void BM_PlainCleaning(benchmark::State& state) {
  const Text& page = Page(static_cast<std::size_t>(state.range(0)));
  const std::string comma = ("，"_gbk).str(), stop = ("。"_gbk).str();
  for (auto _ : state) {
    std::string t = page.str();
    for (const char* f : {"'", "<font color=red>", "<b>", "</b>", "</font>", ">", "<br/"}) {
      t = PlainReplace(t, f, "");
    }
    t = PlainReplace(t, comma, comma + "\r\n");
    t = PlainReplace(t, stop, stop + "\r\n");
    benchmark::DoNotOptimize(t);
  }
  SetBytes(state, page.size());
}

void BM_SplitText(benchmark::State& state) {
  const Text& page = Page(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(SplitText(page, "\r\n"));
  SetBytes(state, page.size());
}

void BM_ExtractBetweenAll(benchmark::State& state) {
  const Text& page = Page(static_cast<std::size_t>(state.range(0)));
  TextArray pieces;
  // The same pieces array is passed to every iteration.
  for (auto _ : state) benchmark::DoNotOptimize(ExtractBetweenAll(page, "<b>", "</b>", pieces));
  SetBytes(state, page.size());
}

// Each benchmark runs on 1 MiB and 16 MiB pages and reports in milliseconds.
#define PAGE_SIZES Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_FindText)->PAGE_SIZES;
BENCHMARK(BM_StringViewFind)->PAGE_SIZES;
BENCHMARK(BM_ReplaceText)->PAGE_SIZES;
BENCHMARK(BM_PlainReplace)->PAGE_SIZES;
BENCHMARK(BM_ReplaceManyCleaning)->PAGE_SIZES;
BENCHMARK(BM_PlainCleaning)->PAGE_SIZES;
BENCHMARK(BM_SplitText)->PAGE_SIZES;
BENCHMARK(BM_ExtractBetweenAll)->PAGE_SIZES;

}  // namespace
}  // namespace cangtou

BENCHMARK_MAIN();
