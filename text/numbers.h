// Number primitives on 32-bit integers and doubles.
#pragma once

#include <cstdint>

#include "text/types.h"

namespace cangtou {

// Decimal, "-" for negatives, no grouping.
[[nodiscard]] Text IntToText(int i);
// The 32-bit pattern in upper-case hex without leading zeros: -1 gives FFFFFFFF.
[[nodiscard]] Text IntToHex(int i);
// Truncation toward zero (2.7 -> 2, -2.7 -> -2), saturating at the int range.
[[nodiscard]] int TruncToInt(double x);
// Integer part of a / b; b == 0 ends the program ("不能整除于零").
int IntegerDivide(double a, double b);
// fmod(a, b); b == 0 ends the program ("不能求余数于零").
double Remainder(double a, double b);
[[nodiscard]] int BitAnd(int a, int b);
[[nodiscard]] int ShiftLeft(int a, int n);   // n mod 32 places, bits leaving the word are lost
[[nodiscard]] int ShiftRight(int a, int n);  // n mod 32 places, arithmetic
[[nodiscard]] int LowByte(int i);            // 0..255

// Seeds the calling thread's generator from the millisecond tick count plus a
// process-wide counter, so two seedings in one millisecond still differ.
void SeedRandom();
// Seeds the calling thread's generator with an exact value (tests, replays).
void SeedRandomWith(std::uint32_t seed);
// lo..hi inclusive, bounds in either order, negatives count as 0; lo == hi
// draws nothing. Uses the classic C run-time LCG, one generator per thread.
int RandomInRange(int min, int max);

}  // namespace cangtou
