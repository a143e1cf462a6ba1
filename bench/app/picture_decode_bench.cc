// Decoding of the built-in background (600 x 800 PNG) and a sample JPEG:
// the largest piece of work between start and the window shown.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/picture/picture_decode.h"

namespace {

std::string Slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void Decode(benchmark::State& state, const char* path) {
  const std::string bytes = Slurp(path);
  const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  for (auto _ : state) benchmark::DoNotOptimize(cangtou::DecodePicture(span));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 600 * 800 * 4);
}

BENCHMARK_CAPTURE(Decode, BuiltInPng, CANGTOU_RESOURCES_DIR "/background.png")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, SampleJpeg, CANGTOU_RESOURCES_DIR "/背景/晚霞.jpg")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
