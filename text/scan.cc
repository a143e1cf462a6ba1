#include "text/scan.h"

#include <cstring>

#include "text/ascii.h"

namespace cangtou::scan {
namespace {

bool EqualFolded(const char* a, const char* b, std::size_t m) {
  for (std::size_t i = 0; i < m; ++i) {
    if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) {
      return false;
    }
  }
  return true;
}

// Finds bytes equal to the first byte of a find text, in either case when
// folding a letter. Each case's next position is remembered, so a case that
// does not occur costs one scan of the text, not one per candidate.
class FirstByteFinder {
 public:
  FirstByteFinder(std::string_view t, unsigned char first, LetterCase letters, std::size_t last)
      : base_(t.data()), end_(last + 1) {
    const bool letter =
        letters == LetterCase::kFolded && (first | 0x20) >= 'a' && (first | 0x20) <= 'z';
    bytes_[0] = letter ? (first | 0x20) : first;
    bytes_[1] = letter ? (first & ~0x20) : first;
    cases_ = letter ? 2 : 1;
  }

  // The first position >= p holding one of the bytes, or kNone.
  std::size_t Next(std::size_t p) {
    std::size_t best = kNone;
    for (int i = 0; i < cases_; ++i) {
      if (next_[i] == kUnknown || (next_[i] != kNone && next_[i] < p)) {
        const void* hit = p < end_ ? std::memchr(base_ + p, bytes_[i], end_ - p) : nullptr;
        next_[i] = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base_) : kNone;
      }
      if (next_[i] != kNone && (best == kNone || next_[i] < best)) best = next_[i];
    }
    return best;
  }

 private:
  static constexpr std::size_t kUnknown = kNone - 1;
  const char* base_;
  std::size_t end_;
  unsigned char bytes_[2]{};
  int cases_ = 1;
  std::size_t next_[2] = {kUnknown, kUnknown};
};

}  // namespace

bool IsBoundary(std::string_view t, std::size_t anchor, std::size_t q) {
  // Whatever a byte below 0x80 is (a character, or the second byte of one),
  // a character starts right after it. So only the run of high bytes before
  // q matters: inside it characters are pairs counted from its start.
  std::size_t k = q;
  while (k > anchor && static_cast<unsigned char>(t[k - 1]) >= 0x80) --k;
  return (q - k) % 2 == 0;
}

std::size_t StepTo(std::string_view t, std::size_t p, std::size_t target) {
  if (target <= p) return p;
  return IsBoundary(t, p, target) ? target : target + 1;
}

std::size_t NextMatch(std::string_view t, std::string_view sought, std::size_t from,
                      std::size_t limit, LetterCase letters) {
  const std::size_t m = sought.size();
  if (m == 0 || limit > t.size() || from + m > limit) return kNone;
  const std::size_t last = limit - m;
  std::size_t p = from;  // always a character boundary
  if (letters == LetterCase::kExact) {
    const std::string_view window = t.substr(0, limit);
    while (p <= last) {
      const std::size_t q = window.find(sought, p);  // memchr + memcmp
      if (q == kNone) return kNone;
      if (IsBoundary(t, p, q)) return q;
      p = q + 1;  // q was the second byte of a character
    }
    return kNone;
  }
  FirstByteFinder finder(t, static_cast<unsigned char>(sought[0]), letters, last);
  std::size_t candidatesFrom = p;
  while (true) {
    const std::size_t q = finder.Next(candidatesFrom);
    if (q == kNone || q > last) return kNone;
    candidatesFrom = q + 1;
    if (!EqualFolded(t.data() + q + 1, sought.data() + 1, m - 1)) continue;
    if (IsBoundary(t, p, q)) return q;
    p = q + 1;  // q was the second byte of a character
  }
}

}  // namespace cangtou::scan
