#include "text/scan.h"

#include <cstdint>
#include <cstring>

namespace cangtou::scan {
namespace {

inline unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool EqualFolded(const char* a, const char* b, std::size_t m) {
  for (std::size_t i = 0; i < m; ++i) {
    if (Fold(static_cast<unsigned char>(a[i])) != Fold(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The next offset in [from, last] whose bytes match sought, boundaries not yet checked.
std::size_t NextCandidate(std::string_view t, std::string_view sought, std::size_t from,
                          std::size_t last, bool fold) {
  const std::size_t m = sought.size();
  const unsigned char first = static_cast<unsigned char>(sought[0]);
  const bool letter = fold && ((first | 0x20) >= 'a' && (first | 0x20) <= 'z');
  if (!letter && !fold) {
    // Exact search: the library's find is memchr + memcmp.
    std::size_t q = t.substr(0, last + m).find(sought, from);
    return q;
  }
  const char* base = t.data();
  std::size_t p = from;
  while (p <= last) {
    const void* hit;
    if (letter) {
      const void* lo = std::memchr(base + p, first | 0x20, last - p + 1);
      const void* up = std::memchr(base + p, first & ~0x20, last - p + 1);
      hit = !lo ? up : !up ? lo : (lo < up ? lo : up);
    } else {
      hit = std::memchr(base + p, first, last - p + 1);
    }
    if (!hit) return kNone;
    std::size_t q = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    if (EqualFolded(base + q + 1, sought.data() + 1, m - 1)) return q;
    p = q + 1;
  }
  return kNone;
}

}  // namespace

std::size_t StepTo(std::string_view t, std::size_t p, std::size_t target) {
  const auto* s = reinterpret_cast<const unsigned char*>(t.data());
  while (p < target) {
    if (p + 8 <= target) {
      // Eight one-byte characters, or four two-byte ones that all start with a
      // high byte: either way p + 8 is the next boundary in the block.
      std::uint64_t w;
      std::memcpy(&w, s + p, 8);
      const std::uint64_t high = w & 0x8080808080808080ULL;
      if (high == 0 || high == 0x8080808080808080ULL) {
        p += 8;
        continue;
      }
    }
    p += IsLead(s[p]) ? 2 : 1;
  }
  return p;
}

std::size_t NextMatch(std::string_view t, std::string_view sought, std::size_t from,
                      std::size_t limit, bool fold) {
  const std::size_t m = sought.size();
  if (m == 0 || limit > t.size() || from + m > limit) return kNone;
  const std::size_t last = limit - m;
  std::size_t p = from;
  while (p <= last) {
    const std::size_t q = NextCandidate(t, sought, p, last, fold);
    if (q == kNone || q > last) return kNone;
    p = StepTo(t, p, q);
    if (p == q) return q;
    // q was the second byte of a character; go on from the boundary after it.
  }
  return kNone;
}

}  // namespace cangtou::scan
