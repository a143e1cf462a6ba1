/*
 * Tests the value types from types.h. Zero bytes cut a Text short, and copies of a Text or
 * TextArray stay independent. InsertAt and RemoveAt ignore out-of-range indexes, while element
 * access outside 1..Count ends the process.
 */
#include "text/types.h"

#include <gtest/gtest.h>

#include "text/codec.h"

namespace cangtou {
namespace {

TEST(Text, NeverHoldsAZeroByte) {
  EXPECT_EQ(Text(std::string_view("ab\0cd", 5)), "ab");
  EXPECT_EQ(Text(std::string("x\0y", 3)), "x");
  EXPECT_EQ(Text(static_cast<const char*>(nullptr)), "");
  Text t = "a";
  t += Text(std::string_view("\0b", 2));
  EXPECT_EQ(t, "a");
  EXPECT_EQ(std::string(t.c_str()), t.str());
}

TEST(Text, ValueSemanticsAndConcatenation) {
  Text a = "姓名："_gbk;
  Text b = a;
  b += "张三"_gbk;
  EXPECT_EQ(a, "姓名："_gbk);
  EXPECT_EQ(b, "姓名：张三"_gbk);
  EXPECT_EQ(Text("") + "" + "x", "x");
  EXPECT_EQ("姓名："_gbk.view(), "\xD0\xD5\xC3\xFB\xA3\xBA");
}

TEST(TextArray, InsertRemoveAndTheirIgnoredIndexes) {
  TextArray a;
  EXPECT_EQ(Count(a), 0);
  Append(a, "b");
  // With Count 1, k = 1 puts "a" before "b". The later k = 3 calls equal Count + 1, so "d" is
  // appended and then "c" is placed before it.
  InsertAt(a, 1, "a");
  InsertAt(a, 3, "d");
  InsertAt(a, 3, "c");
  EXPECT_EQ(a, (TextArray{"a", "b", "c", "d"}));
  InsertAt(a, 6, "x");  // Count + 2
  // Index 0 is below 1, so this call is ignored like the one before it, and Count stays 4.
  InsertAt(a, 0, "x");
  EXPECT_EQ(Count(a), 4);
  RemoveAt(a, 2);
  // RemoveAt(2) dropped "b". Index 0 is ignored, and 4 now exceeds Count 3, so the next call is
  // ignored too.
  RemoveAt(a, 0);
  RemoveAt(a, 4);
  EXPECT_EQ(a, (TextArray{"a", "c", "d"}));
  a[2] = "z";
  EXPECT_EQ(a[2], "z");
  TextArray copy = a;
  copy[1] = "q";
  EXPECT_EQ(a[1], "a");
  Clear(a);
  EXPECT_EQ(Count(a), 0);
}

using TextArrayDeathTest = ::testing::Test;

TEST_F(TextArrayDeathTest, IndexBelowOneStopsWithCode4) {
  TextArray a{"x"};
  // The process must exit with status 255 and print the stop code in its message.
  EXPECT_EXIT((void)a[0], ::testing::ExitedWithCode(255), "错误代码：4");
}

TEST_F(TextArrayDeathTest, IndexAboveCountStopsWithCode1) {
  const TextArray a{"x"};
  EXPECT_EXIT((void)a[2], ::testing::ExitedWithCode(255), "错误代码：1");
  EXPECT_EXIT((void)TextArray()[1], ::testing::ExitedWithCode(255), "数组成员引用下标超出定义范围");
}

}  // namespace
}  // namespace cangtou
