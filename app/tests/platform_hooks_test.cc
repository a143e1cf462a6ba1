/*
 * Tests the Qt platform hooks. Queued events run only when PumpMessages is called on the UI
 * thread. With no screen, ShowFatalReport writes to standard error, including from a worker
 * thread. RuntimeErrorStop called from a worker ends the whole process.
 */
#include "app/qt/platform_hooks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <thread>

#include "text/codec.h"
#include "text/events.h"
#include "text/fatal.h"

namespace cangtou {
namespace {

TEST(PlatformHooks, PumpDispatchesOnlyOnTheUiThread) {
  InstallPlatformHooks();
  bool delivered = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { delivered = true; }, Qt::QueuedConnection);
  // On another thread the pump delivers nothing. The later call on the test's own thread runs the
  // queued lambda.
  std::thread([] { PumpMessages(); }).join();
  EXPECT_FALSE(delivered);
  PumpMessages();
  EXPECT_TRUE(delivered);
}

// Offscreen nobody could answer a box: the report goes to standard error.
TEST(PlatformHooks, FatalReportWithoutAScreenGoesToStandardError) {
  ::testing::internal::CaptureStderr();
  ShowFatalReport("运行时出错!\r\n"_gbk);
  std::thread([] { ShowFatalReport("from a worker"); }).join();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("运行时出错!"), std::string::npos);
  EXPECT_NE(err.find("from a worker"), std::string::npos);
}

// Exit status 255 is -1 as the parent sees it. The death test also checks that the message reaches
// standard error.
TEST(PlatformHooksDeathTest, RuntimeStopFromAWorkerEndsTheProcessWithMinusOne) {
  EXPECT_EXIT(
      {
        InstallPlatformHooks();
        std::thread([] { RuntimeErrorStop(0, "载入启动窗口失败"_gbk); }).join();
      },
      ::testing::ExitedWithCode(255), "载入启动窗口失败");
}

}  // namespace
}  // namespace cangtou
