// libcurl, opened on the first request instead of at program start: it pulls
// in two dozen libraries (TLS, Kerberos, LDAP, SSH...) that a program should
// not load before its window shows. Internal to net/.
#pragma once

#include <curl/curl.h>

namespace cangtou::curl {

struct Library {
  CURL* (*easyInit)();
  void (*easyCleanup)(CURL*);
  CURLcode (*easySetopt)(CURL*, CURLoption, ...);
  CURLcode (*easyPerform)(CURL*);
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
  const char* (*easyStrerror)(CURLcode);
  CURLU* (*urlNew)();
  void (*urlCleanup)(CURLU*);
  CURLUcode (*urlSet)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*urlGet)(CURLU*, CURLUPart, char**, unsigned int);
  void (*freeMemory)(void*);
};

// The library, loaded and globally initialised once (thread-safe); nullptr
// when it cannot be loaded, and then no request object can be created.
const Library* Load();

// The library once Load has succeeded; only for objects that exist because it did.
const Library& Loaded();

}  // namespace cangtou::curl
