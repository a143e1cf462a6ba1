// cangtou: writes an acrostic poem on a name. Start-up: the window system,
// the program's folder as current directory, the poem service, the window;
// then the event loop until the window closes.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/qt/platform_hooks.h"
#include "app/qt/program.h"
#include "text/codec.h"
#include "text/environment.h"
#include "text/fatal.h"

#ifdef CANGTOU_EMBEDDED_SERVICE
#include <memory>
#include <string>

#include "service/server/embedded.h"
#endif

namespace {

bool HaveDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

// Exhausted memory ends the program through its own fatal stop, with the
// size that could not be had. Sanitizers bring their own allocator.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
void* operator new(std::size_t size) {
  for (;;) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    if (std::new_handler handler = std::get_new_handler())
      handler();
    else
      cangtou::OutOfMemoryStop(size);
  }
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}
#endif

int main(int argc, char** argv) {
  using namespace cangtou;
  // Without a display Qt would abort with its own message; a window that
  // cannot be created is our fatal stop.
  if (!HaveDisplay()) RuntimeErrorStop(0, "载入启动窗口失败"_gbk);
  // The built-in picture decodes while the window system starts.
  std::future<QImage> background = StartDecodingBuiltInBackground();
  QApplication app(argc, argv);
  InstallPlatformHooks();
  EnterRunDirectory();

  // The poem service: CANGTOU_POEM_HOST (host or host:port) when set, else
  // our own service started here on 127.0.0.1. It is never stopped: it ends
  // with the process, like the workers that may be asking it.
  std::optional<Text> poemHost = PoemHostFromEnvironment();
#ifdef CANGTOU_EMBEDDED_SERVICE
  std::unique_ptr<poemsvc::PoemService> service;
  if (!poemHost) {
    poemsvc::ServiceStart started = poemsvc::StartEmbeddedService(poemsvc::DefaultIndexPath());
    if (started.service) {
      poemHost = Utf8ToGbk("127.0.0.1:" + std::to_string(started.service->port()));
      service = std::move(started.service);
    } else {
      std::fprintf(stderr, "poem service: %s\n", started.error.c_str());
    }
  }
#endif
  // Without either, requests go to this machine's port 80 and find no poem.

  Program program({.poemServiceHost = poemHost.value_or("127.0.0.1")}, std::move(background));
  program.Run();
}
