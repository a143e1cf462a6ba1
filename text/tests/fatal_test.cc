/*
 * Tests the runtime error report and the stops that use it. BuildRuntimeErrorReport lays out a GBK
 * text with a heading, an optional error code, an optional message and two further numbers.
 * RuntimeErrorStop and OutOfMemoryStop write this report to stderr, or to an installed hook, end
 * the process with exit code 255, and skip atexit handlers.
 */
#include "text/fatal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/codec.h"

namespace cangtou {
namespace {

TEST(RuntimeErrorReport, LinesAsShown) {
  const Text report = BuildRuntimeErrorReport(4, "数组成员引用下标必须大于等于1"_gbk, 12, 3);
  // Converted to UTF-8 so that the expectations can be plain literals. rfind at position 0 checks
  // for a prefix.
  const std::string utf8 = GbkToUtf8String(report);
  EXPECT_EQ(
      utf8.rfind(
          "运行时出错!\r\n\r\n错误代码：4\r\n\r\n错误信息：数组成员引用下标必须大于等于1\r\n\r\n",
          0),
      0u)
      << utf8;
  EXPECT_NE(utf8.find("12"), std::string::npos);
  EXPECT_EQ(utf8.substr(utf8.size() - 2), "\r\n");
}

TEST(RuntimeErrorReport, CodeZeroAndEmptyMessageLeaveTheirLinesOut) {
  // A code of 0 and an empty message leave out their lines, but the heading stays.
  const std::string utf8 = GbkToUtf8String(BuildRuntimeErrorReport(0, "", 1, 1));
  EXPECT_EQ(utf8.find("错误代码"), std::string::npos);
  EXPECT_EQ(utf8.find("错误信息"), std::string::npos);
  EXPECT_EQ(utf8.rfind("运行时出错!\r\n\r\n", 0), 0u);
}

using RuntimeErrorStopDeathTest = ::testing::Test;

TEST_F(RuntimeErrorStopDeathTest, ReportsOnStderrAndExitsWith255) {
  EXPECT_EXIT(RuntimeErrorStop(0, "载入启动窗口失败"_gbk), ::testing::ExitedWithCode(255),
              "运行时出错!(.|\r|\n)*载入启动窗口失败");
}

// Where the clean-up registered below leaves its mark, if it runs at all.
std::string gCleanUpMark;

TEST_F(RuntimeErrorStopDeathTest, SkipsTheRegisteredExitCleanUp) {
  gCleanUpMark = ::testing::TempDir() + "cangtou-cleanup-ran";
  // Removed first, so that a file left over from an earlier run cannot make the check below pass.
  std::remove(gCleanUpMark.c_str());
  // The child registers an atexit handler that would create the file. If the file is missing
  // afterwards, the stop bypassed that handler.
  EXPECT_EXIT(
      {
        std::atexit([] { std::fclose(std::fopen(gCleanUpMark.c_str(), "w")); });
        RuntimeErrorStop(1, "x");
      },
      ::testing::ExitedWithCode(255), "错误代码：1");
  EXPECT_EQ(std::fopen(gCleanUpMark.c_str(), "r"), nullptr);
}

// Writes to stderr with a prefix, so the death test's stderr pattern can tell this hook's output
// apart from the default report.
void ShowInBox(const Text& report) {
  std::fputs(("box:" + GbkToUtf8String(report)).c_str(), stderr);
}

TEST_F(RuntimeErrorStopDeathTest, GoesThroughTheInstalledHook) {
  EXPECT_EXIT(
      {
        SetFatalReportHook(&ShowInBox);
        RuntimeErrorStop(0, "m");
      },
      ::testing::ExitedWithCode(255), "box:运行时出错!");
}

TEST_F(RuntimeErrorStopDeathTest, OutOfMemoryNamesTheSize) {
  EXPECT_EXIT(OutOfMemoryStop(123456), ::testing::ExitedWithCode(255), "分配 123456 字节内存失败!");
}

}  // namespace
}  // namespace cangtou
