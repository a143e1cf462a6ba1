// cangtou: writes an acrostic poem on a name. Start-up: the window system,
// the program's folder as current directory, the poem service (started
// beside the window system), the window; then the event loop until the
// window closes.
#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <new>
#include <system_error>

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

// Fontconfig reads its configuration and its font caches the first time any
// font is asked for, which is about a third of this thread's work before the
// first paint. Nothing of it needs the window system, so it runs on a thread
// of its own while the window system starts.
std::future<void> LoadFontConfigurationAside() {
  try {
    return std::async(std::launch::async, [] { FcInit(); });
  } catch (const std::system_error&) {
    return {};  // no thread to be had: the first font loads it, as usual
  }
}

#ifdef CANGTOU_EMBEDDED_SERVICE
// Our own poem service opens its index and starts listening on a thread of
// its own while the window system starts; it needs neither the window nor
// the current directory (the index is found from the program's own folder).
std::future<cangtou::poemsvc::ServiceStart> StartServiceAside() {
  auto start = [] {
    return cangtou::poemsvc::StartEmbeddedService(cangtou::poemsvc::DefaultIndexPath());
  };
  try {
    return std::async(std::launch::async, start);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, start);  // no thread to be had: start it in place
  }
}
#endif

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

  // The poem service: CANGTOU_POEM_HOST (host or host:port) when set, else
  // our own service started here on 127.0.0.1. It is never stopped: it ends
  // with the process, like the workers that may be asking it.
  std::optional<Text> poemHost = PoemHostFromEnvironment();
#ifdef CANGTOU_EMBEDDED_SERVICE
  std::future<poemsvc::ServiceStart> starting;
  if (!poemHost) starting = StartServiceAside();
#endif
  // The built-in picture decodes while the window system starts.
  std::future<QImage> background = StartDecodingBuiltInBackground();
  std::future<void> fonts = LoadFontConfigurationAside();
  QApplication app(argc, argv);
  InstallPlatformHooks();
  EnterRunDirectory();
  // Before the window asks for its first font, so Qt finds the configuration
  // loaded rather than loading a second one beside it.
  if (fonts.valid()) fonts.wait();

#ifdef CANGTOU_EMBEDDED_SERVICE
  // The service is up (or has said why not) before the window opens.
  std::unique_ptr<poemsvc::PoemService> service;
  if (starting.valid()) {
    poemsvc::ServiceStart started = starting.get();
    if (started.service) {
      poemHost = Utf8ToGbk("127.0.0.1:" + std::to_string(started.service->port()));
      service = std::move(started.service);
    } else {
      std::fprintf(stderr, "poem service: %s\n", started.error.c_str());
    }
  }
#endif
  // Without either, requests go to this machine's port 80 and find no poem.

  Program program({.poemServiceHost = poemHost.value_or("127.0.0.1"), .personal = true},
                  std::move(background));
  program.Run();
}
