#include "app/qt/platform_hooks.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

#include "app/qt/qt_window_services.h"
#include "text/codec.h"
#include "text/events.h"
#include "text/fatal.h"

namespace cangtou {
namespace {

bool OnUiThread() {
  return QCoreApplication::instance() &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A box on a platform without a screen could never be answered.
bool CanShowBox() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void ShowBox(const Text& report) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), ToQString(report),
                  QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

struct BoxWait {
  std::mutex mutex;
  std::condition_variable changed;
  bool shown = false;
  bool closed = false;
};

}  // namespace

void PumpUiEvents() {
  if (OnUiThread()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ShowFatalReport(const Text& report) {
  const std::string utf8 = GbkToUtf8String(report);
  std::fprintf(stderr, "%s\n", utf8.c_str());
  std::fflush(stderr);
  if (!CanShowBox()) return;
  if (OnUiThread()) {
    ShowBox(report);
    return;
  }
  // From a worker: the user-interface thread shows the box. If it does not
  // get to it within a few seconds (it has left its event loop, say), the
  // report on standard error has to do.
  auto wait = std::make_shared<BoxWait>();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [wait, report] {
        {
          std::lock_guard lock(wait->mutex);
          wait->shown = true;
        }
        wait->changed.notify_all();
        ShowBox(report);
        {
          std::lock_guard lock(wait->mutex);
          wait->closed = true;
        }
        wait->changed.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(wait->mutex);
  if (wait->changed.wait_for(lock, std::chrono::seconds(5), [&] { return wait->shown; }))
    wait->changed.wait(lock, [&] { return wait->closed; });
}

void InstallPlatformHooks() {
  SetPumpMessagesHook(&PumpUiEvents);
  SetFatalReportHook(&ShowFatalReport);
}

}  // namespace cangtou
