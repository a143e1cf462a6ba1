#include "net/curl_library.h"

#include <dlfcn.h>

namespace cangtou::curl {
namespace {

template <typename F>
bool Bind(void* module, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(module, name));
  return function != nullptr;
}

const Library* Open() {
  // The soname of the libcurl 4 ABI that curl.h describes.
  void* module = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  static Library library;
  CURLcode (*globalInit)(long) = nullptr;
  const bool bound = Bind(module, "curl_global_init", globalInit) &&
                     Bind(module, "curl_easy_init", library.easyInit) &&
                     Bind(module, "curl_easy_cleanup", library.easyCleanup) &&
                     Bind(module, "curl_easy_setopt", library.easySetopt) &&
                     Bind(module, "curl_easy_perform", library.easyPerform) &&
                     Bind(module, "curl_easy_getinfo", library.easyGetinfo) &&
                     Bind(module, "curl_easy_strerror", library.easyStrerror) &&
                     Bind(module, "curl_url", library.urlNew) &&
                     Bind(module, "curl_url_cleanup", library.urlCleanup) &&
                     Bind(module, "curl_url_set", library.urlSet) &&
                     Bind(module, "curl_url_get", library.urlGet) &&
                     Bind(module, "curl_free", library.freeMemory);
  // curl_global_init is not itself safe to race; the static below runs it once.
  if (!bound || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &library;  // the module stays open for the life of the process
}

}  // namespace

const Library* Load() {
  static const Library* const library = Open();
  return library;
}

const Library& Loaded() { return *Load(); }

}  // namespace cangtou::curl
