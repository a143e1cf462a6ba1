/*
 * Tests the number helpers. They cover text and hex forms of 32-bit integers, truncation and
 * integer division, bit operations with shift counts taken modulo 32, and division by zero
 * stopping the process. They also cover a random generator that gives a fixed sequence for a given
 * seed, maps each draw into an inclusive range, and keeps separate state for each thread.
 */
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace cangtou {
namespace {

TEST(Numbers, TextForms) {
  EXPECT_EQ(IntToText(-7), "-7");
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(1234567), "1234567");
  EXPECT_EQ(IntToText(-2147483647 - 1), "-2147483648");
  // The two's-complement bits in upper case, with no leading zeros.
  EXPECT_EQ(IntToHex(-1), "FFFFFFFF");
  EXPECT_EQ(IntToHex(255), "FF");
  EXPECT_EQ(IntToHex(0), "0");
}

TEST(Numbers, TruncationAndDivision) {
  EXPECT_EQ(TruncToInt(2.7), 2);
  EXPECT_EQ(TruncToInt(-2.7), -2);
  // Truncates toward zero. Values too large for an int clamp to its maximum.
  EXPECT_EQ(TruncToInt(-2.5), -2);
  EXPECT_EQ(TruncToInt(1e300), 2147483647);
  EXPECT_EQ(IntegerDivide(7, 2), 3);
  EXPECT_EQ(IntegerDivide(-7, 2), -3);
  // The result takes the sign of the dividend and accepts fractions: 7.5 - 3 * 2 = 1.5.
  EXPECT_DOUBLE_EQ(Remainder(-7, 3), -1);
  EXPECT_DOUBLE_EQ(Remainder(7.5, 2), 1.5);
}

TEST(Numbers, Bits) {
  EXPECT_EQ(BitAnd(0xF0F, 0x0FF), 0x00F);
  EXPECT_EQ(ShiftLeft(1, 33), 2);  // n mod 32
  // Bits shifted past bit 31 are lost.
  EXPECT_EQ(ShiftLeft(0x40000000, 2), 0);
  EXPECT_EQ(ShiftRight(-8, 1), -4);  // sign fills
  // 36 mod 32 is 4, and 16 >> 4 is 1.
  EXPECT_EQ(ShiftRight(16, 36), 1);
  EXPECT_EQ(LowByte(0x1234), 0x34);
  EXPECT_EQ(LowByte(-1), 255);
}

using NumbersDeathTest = ::testing::Test;
TEST_F(NumbersDeathTest, DivisionByZeroStops) {
  EXPECT_EXIT(IntegerDivide(1, 0), ::testing::ExitedWithCode(255), "不能整除于零");
  EXPECT_EXIT(Remainder(1, 0), ::testing::ExitedWithCode(255), "不能求余数于零");
}

TEST(Random, FollowsTheRunTimeGenerator) {
  // The classic sequence for seed 1: 41, 18467, 6334, ...
  SeedRandomWith(1);
  EXPECT_EQ(RandomInRange(0, 32767), 41);
  EXPECT_EQ(RandomInRange(0, 32767), 18467);
  EXPECT_EQ(RandomInRange(32767, 0), 6334);  // bounds in either order
}

TEST(Random, RangeEdges) {
  SeedRandomWith(7);
  EXPECT_EQ(RandomInRange(5, 5), 5);
  // Both bounds become 0, so the range is 0 to 0.
  EXPECT_EQ(RandomInRange(-3, -9), 0);  // negatives count as 0
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int r = RandomInRange(90, 100);
    ASSERT_GE(r, 90);
    ASSERT_LE(r, 100);
    seen.insert(r);
  }
  // Every one of the eleven values from 90 to 100 must turn up in 2000 draws.
  EXPECT_EQ(seen.size(), 11u);
}

TEST(Random, SeedingsInOneMillisecondDiffer) {
  SeedRandom();
  // Two draws are combined into one 30-bit value, so that a chance match between the two seedings
  // is unlikely.
  const int a = RandomInRange(0, 32767) * 32768 + RandomInRange(0, 32767);
  SeedRandom();
  const int b = RandomInRange(0, 32767) * 32768 + RandomInRange(0, 32767);
  EXPECT_NE(a, b);
}

TEST(Random, EachThreadHasItsOwnGenerator) {
  SeedRandomWith(1);
  int other = -1;
  std::thread([&] {
    SeedRandomWith(1);
    other = RandomInRange(0, 32767);
    (void)RandomInRange(0, 32767);
  }).join();
  EXPECT_EQ(other, 41);
  // The other thread's seeding and draws left this thread's state alone, so its first draw still
  // follows seed 1.
  EXPECT_EQ(RandomInRange(0, 32767), 41);  // untouched by the other thread's draws
}

}  // namespace
}  // namespace cangtou
