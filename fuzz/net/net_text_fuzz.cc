// Splits the input at its first zero byte into two texts and runs the header,
// cookie and encoding routines on them, checking what callers rely on: merged
// jars hold no repeat and no deletion, names normalise once for good, every
// encoded byte is safe, Base64 has its exact length, a cut lies inside its text,
// a query text gives an entry per piece, and the UTF-8 form is valid UTF-8.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

#include "net/cookies.h"
#include "net/header_list.h"
#include "net/http_text.h"
#include "text/primitives.h"

using namespace cangtou;

namespace {

bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (int k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t zero = input.find('\0');
  const Text a(input.substr(0, zero));
  const Text b(zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1));

  const Text merged = MergeCookies(a, b);
  std::unordered_set<std::string> seen;
  for (const Text& pair : SplitText(merged, "; ")) {
    if (pair.view().ends_with("=deleted")) std::abort();
    if (!seen.insert(pair.str()).second) std::abort();
  }

  const Text normalised = NormaliseHeaderNames(a);
  if (NormaliseHeaderNames(normalised) != normalised) std::abort();

  for (const bool keepSafe : {false, true}) {
    const Text encoded = UrlEncode(a, keepSafe, true);
    for (const char c : encoded.view()) {
      const bool safe = c == '%' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
                        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (!safe) std::abort();
    }
  }

  if (Base64Encode(Bytes(input)).size() != (size + 2) / 3 * 4) std::abort();

  const Text between = TextBetween(a, b, ";");
  if (a.view().find(between.view()) == std::string_view::npos) std::abort();

  if (a.view().find(TextBefore(a, b).view()) != 0) std::abort();
  if (!a.view().ends_with(TextAfter(a, b).view())) std::abort();
  if (!ValidUtf8(GbkToUtf8(a).view())) std::abort();

  HeaderList list;
  list.AddQueryText(a);
  if (Count(list.names) != Count(list.values)) std::abort();
  // A final "&" adds no piece.
  const auto pieces =
      std::count(a.view().begin(), a.view().end(), '&') + (a.view().ends_with('&') ? 0 : 1);
  if (!a.empty() && Count(list.names) != pieces) std::abort();
  (void)list.ToJsonText();
  (void)list.ToHeaderText(true);
  return 0;
}
