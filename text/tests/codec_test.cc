#include "text/codec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace cangtou {
namespace {

TEST(Codec, RoundTripsChineseAndAscii) {
  const Text gbk = "张三 Li"_gbk;
  EXPECT_EQ(gbk.view(), "\xD5\xC5\xC8\xFD Li");
  EXPECT_EQ(GbkToUtf8String(gbk), "张三 Li");
  EXPECT_EQ(GbkToUtf16(gbk), u"张三 Li");
  EXPECT_EQ(Utf16ToGbk(u"张三 Li"), gbk);
  EXPECT_EQ(GbkToUtf8String(""), "");
  EXPECT_EQ(Utf8ToGbk(""), "");
}

TEST(Codec, CharactersOutsideGbkSurviveTheRoundTrip) {
  // U+20000 and the euro sign have GB18030 forms, so a file name holding them is not lost.
  const std::string rare = "\xF0\xA0\x80\x80€";
  const Text gbk = Utf8ToGbk(rare);
  EXPECT_FALSE(gbk.empty());
  EXPECT_EQ(GbkToUtf8String(gbk), rare);
  EXPECT_EQ(GbkToUtf16(gbk), u"\U00020000€");
}

TEST(Codec, InvalidInputIsReplacedNotTruncated) {
  // 0xFF is never a GBK byte; 0x81 at the end is a character cut in half.
  EXPECT_EQ(GbkToUtf8String(Text("a\xFF"
                                 "b")),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(GbkToUtf8String(Text("ab\x81")), "ab\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToGbk("x\xC3(y"), "x?(y");
  EXPECT_EQ(Utf16ToGbk(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a?b");
}

TEST(Codec, ZeroBytesCannotEnterAText) {
  EXPECT_EQ(Utf8ToGbk(std::string_view("ab\0cd", 5)), "ab");
}

TEST(Codec, ConvertersArePerThread) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 500; ++k) {
        if (GbkToUtf8String(Utf8ToGbk("藏头诗")) != "藏头诗") ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace cangtou
