/*
 * Number helpers for 32-bit ints and doubles: text and hex forms, truncation that saturates at the
 * int range, division and remainder that end the program through RuntimeErrorStop when the divisor
 * is zero, and bit shifts whose count is taken mod 32. A per-thread linear congruential state
 * backs RandomInRange. SeedRandom or SeedRandomWith sets that state, and Draw advances it.
 */
#include "text/numbers.h"

#include <time.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>

#include "text/codec.h"
#include "text/fatal.h"

namespace cangtou {
namespace {

// Each thread draws from its own generator, as the C run-time's rand does.
thread_local std::uint32_t tRandomState = 1;

// The seeding counter: two seedings within one millisecond still differ.
std::atomic<std::uint32_t> gSeedCounter{0};

// Monotonic milliseconds from an unspecified start, so only differences between calls mean
// anything.
std::uint32_t TickCountMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                  static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);  // wraps like a 32-bit tick count
}

int Draw() {
  tRandomState = tRandomState * 214013u + 2531011u;
  // The result is bits 16..30 of the new state, so it lies in 0..32767.
  return static_cast<int>((tRandomState >> 16) & 0x7FFF);
}

}  // namespace

Text IntToText(int i) { return Text(std::to_string(i)); }

Text IntToHex(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(i));
  return Text(buf);
}

int TruncToInt(double x) {
  if (std::isnan(x)) return 0;
  // Values at or beyond the int limits are clamped before the cast, which would otherwise be
  // undefined: 3e9 gives 2147483647.
  if (x >= 2147483647.0) return std::numeric_limits<int>::max();
  if (x <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(x);  // the conversion truncates toward zero
}

int IntegerDivide(double a, double b) {
  if (b == 0) RuntimeErrorStop(0, "不能整除于零"_gbk);
  return TruncToInt(a / b);
}

double Remainder(double a, double b) {
  if (b == 0) RuntimeErrorStop(0, "不能求余数于零"_gbk);
  return std::fmod(a, b);
}

int BitAnd(int a, int b) { return a & b; }

int ShiftLeft(int a, int n) {
  // Shifting as unsigned keeps bits that leave the word from overflowing a signed int; n = 33
  // shifts by 1.
  return static_cast<int>(static_cast<std::uint32_t>(a) << (static_cast<unsigned>(n) & 31u));
}

int ShiftRight(int a, int n) { return a >> (static_cast<unsigned>(n) & 31u); }

int LowByte(int i) { return i & 0xFF; }

void SeedRandom() {
  const std::uint32_t t = TickCountMs();
  std::uint32_t k = gSeedCounter.load(std::memory_order_relaxed);
  std::uint32_t seed;
  // If another thread moved the counter, compare_exchange reloads k and the seed is rebuilt from
  // it. With t = 5000 and k = 0 the seed is 5000, and the counter becomes 136 + 100 = 236.
  do {
    seed = t + k;
  } while (
      !gSeedCounter.compare_exchange_weak(k, k + (seed & 0xFFu) + 100u, std::memory_order_relaxed));
  tRandomState = seed;
}

void SeedRandomWith(std::uint32_t seed) { tRandomState = seed; }

int RandomInRange(int min, int max) {
  const int a = min < 0 ? 0 : min;
  const int b = max < 0 ? 0 : max;
  const int lo = a < b ? a : b;
  const int hi = a < b ? b : a;
  if (lo == hi) return lo;
  const std::int64_t span = std::min<std::int64_t>(static_cast<std::int64_t>(hi) - lo, 2147483646);
  // With min 10 and max 3: lo 3, hi 10, span 7, and Draw() % 8 gives 3..10.
  return static_cast<int>(lo + Draw() % (span + 1));
}

}  // namespace cangtou
