/*
 * Byte-based, 1-based text and byte primitives. Offset turns a 1-based start into a 0-based
 * offset. Searches go through scan::NextMatch, which accepts a match only at a character boundary
 * counted from where the scan starts. FindLastText calls NextMatch repeatedly and keeps the last
 * hit, and ReplaceText wraps scan::ReplaceInto. TrimBlanks, ToUpperAscii and CompareText walk the
 * text themselves, one or two bytes at a time.
 */
#include "text/primitives.h"

#include <algorithm>
#include <string>
#include <utility>

#include "text/ascii.h"
#include "text/scan.h"

namespace cangtou {
namespace {

using scan::IsLead;
using scan::kNone;

std::size_t Len(const Text& t) { return t.size(); }

// Clamps an int count to the size_t range used for offsets.
std::size_t Offset(int startPosition) {
  // Start 1 or below gives offset 0, and 5 gives 4.
  return startPosition > 1 ? static_cast<std::size_t>(startPosition - 1) : 0;
}

}  // namespace

int TextLength(const Text& t) { return static_cast<int>(t.size()); }

Text TextLeft(const Text& t, int n) {
  if (n <= 0) return {};
  // substr clamps the count, so an n past the end gives the whole text.
  return Text(t.view().substr(0, static_cast<std::size_t>(n)));
}

Text TextRight(const Text& t, int n) {
  if (n <= 0) return {};
  const std::size_t k = std::min(Len(t), static_cast<std::size_t>(n));
  return Text(t.view().substr(Len(t) - k));
}

Text TextMid(const Text& t, int start, int n) {
  if (start < 1 || static_cast<std::size_t>(start) > Len(t) || n <= 0) return {};
  return Text(t.view().substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n)));
}

Text CharText(int code) {
  if (code <= 0 || code > 255) return {};
  return Text(std::string(1, static_cast<char>(code)));
}

int ByteCodeAt(const Text& t, int pos) {
  if (pos < 1 || static_cast<std::size_t>(pos) > Len(t)) return 0;
  // Going through signed char maps bytes 0x80..0xFF to -128..-1.
  return static_cast<signed char>(t.view()[static_cast<std::size_t>(pos - 1)]);
}

Text SpacesText(int n) {
  if (n <= 0) return {};
  return Text(std::string(static_cast<std::size_t>(n), ' '));
}

int FindText(const Text& t, const Text& sought, int start, bool ignoreCase) {
  const std::size_t b = Offset(start);
  // A start past the end gives -1, even for an empty sought.
  if (b >= Len(t)) return -1;
  if (sought.empty()) return 1;
  const std::size_t q =
      scan::NextMatch(t.view(), sought.view(), b, Len(t), scan::FoldedWhen(ignoreCase));
  return q == kNone ? -1 : static_cast<int>(q + 1);
}

int FindLastText(const Text& t, const Text& sought, std::optional<int> start, bool ignoreCase) {
  std::size_t n = Len(t);
  if (start) {
    const std::size_t s = Offset(*start);
    // n is the exclusive end that a match must fit before. For "abcabc" with start 6, n is 5: the
    // match at 0 ends at 3 and counts, but the one at 3 ends at 6 and does not, so the result is
    // 1. Start 1 makes n 0, and the result is -1.
    n = s == 0 ? 0 : std::min(s, Len(t));
  }
  if (sought.empty()) return n > 0 ? 1 : -1;
  std::size_t last = kNone;
  std::size_t from = 0;
  const auto v = t.view();
  while (true) {
    const std::size_t q = scan::NextMatch(v, sought.view(), from, n, scan::FoldedWhen(ignoreCase));
    if (q == kNone) break;
    last = q;
    // Stepping one whole character keeps from on a boundary, as NextMatch needs, and lets matches
    // overlap: "aa" in "aaa" is found at 0, then at 1, giving 2.
    from = q + (IsLead(t.byte(q)) ? 2 : 1);
  }
  return last == kNone ? -1 : static_cast<int>(last + 1);
}

namespace scan {

bool ReplaceInto(std::string_view v, std::string_view sought, std::string_view replacement,
                 const ReplaceOptions& options, std::string& out) {
  const std::size_t b = Offset(options.start);
  int remaining = options.count.value_or(-1);
  // remaining -1, or any negative count, never reaches zero below, so every match is replaced.
  if (v.empty() || sought.empty() || b >= v.size() || remaining == 0) return false;

  const std::size_t m = sought.size();
  const LetterCase letters = FoldedWhen(!options.matchCase);
  std::size_t p = b;
  std::size_t q = NextMatch(v, sought, p, v.size(), letters);
  // The scan copies character by character while a match still fits; with a
  // one-byte find text it reaches a lone first byte at the end and drops it.
  const bool dropLone = m == 1 && IsLead(static_cast<unsigned char>(v.back()));
  // Returning false makes ReplaceText hand back the original text without building a copy.
  if (q == kNone && !dropLone) return false;

  out.clear();
  out.reserve(v.size());
  out.append(v.substr(0, b));
  for (; q != kNone; q = NextMatch(v, sought, p, v.size(), letters)) {
    out.append(v.substr(p, q - p));
    out.append(replacement);
    // p moves past the match, so replacement text is never searched again.
    p = q + m;
    if (remaining > 0 && --remaining == 0) {
      // Once the count is used up, the rest is copied verbatim, including any lone first byte.
      out.append(v.substr(p));
      return true;
    }
  }
  // StepTo lands exactly on the last byte only when that byte starts a character, that is, when it
  // is a lone first byte and not the second half of a pair. With "a" followed by 0xB0, sought "a"
  // and replacement "x", the result is "x".
  if (dropLone && p < v.size() && StepTo(v, p, v.size() - 1) == v.size() - 1) {
    out.append(v.substr(p, v.size() - 1 - p));
  } else {
    out.append(v.substr(p));
  }
  return true;
}

}  // namespace scan

Text ReplaceText(const Text& t, const Text& sought, const Text& replacement,
                 const ReplaceOptions& options) {
  std::string out;
  if (!scan::ReplaceInto(t.view(), sought.view(), replacement.view(), options, out)) return t;
  return Text(std::move(out));
}

TextArray SplitText(const Text& t, const Text& separator, std::optional<int> maxCount) {
  TextArray result;
  // A negative maxCount counts as 0 and gives no pieces; an absent one becomes -1, meaning no
  // limit.
  int limit = maxCount ? std::max(*maxCount, 0) : -1;
  if (t.empty() || limit == 0) return result;
  if (separator.empty()) {
    Append(result, t);
    return result;
  }
  const auto v = t.view();
  std::size_t cut = 0;
  while (true) {
    const std::size_t q =
        scan::NextMatch(v, separator.view(), cut, v.size(), scan::LetterCase::kExact);
    if (q == kNone) break;
    result.items().emplace_back(v.substr(cut, q - cut));
    cut = q + separator.size();
    if (limit > 0 && --limit == 0) return result;
  }
  // After a final separator, cut equals the size, so no empty last piece is added.
  if (cut < v.size()) result.items().emplace_back(v.substr(cut));
  return result;
}

Text TrimBlanks(const Text& t) {
  const auto v = t.view();
  const std::size_t L = v.size();
  auto isWide = [&](std::size_t i) {
    return i + 1 < L && t.byte(i) == 0xA1 && t.byte(i + 1) == 0xA1;
  };
  std::size_t begin = 0;
  while (begin < L) {
    if (v[begin] == ' ') {
      begin += 1;
    } else if (isWide(begin)) {
      begin += 2;
    } else {
      break;
    }
  }
  std::size_t end = begin;  // end of the last character that is not a blank
  std::size_t p = begin;
  while (p < L) {
    if (IsLead(t.byte(p))) {
      if (p + 1 >= L) return Text(v.substr(begin, p - begin));  // lone first byte: dropped
      // A full-width space inside the text does not move end, so it is cut only if nothing else
      // follows it.
      if (!isWide(p)) end = p + 2;
      p += 2;
    } else {
      if (v[p] != ' ') end = p + 1;
      p += 1;
    }
  }
  return Text(v.substr(begin, end - begin));
}

Text ToUpperAscii(const Text& t) {
  std::string out(t.view());
  for (std::size_t p = 0; p < out.size();) {
    const auto c = static_cast<unsigned char>(out[p]);
    if (IsLead(c)) {
      // The copy already holds the lone byte, so stopping here keeps it unchanged.
      if (p + 1 >= out.size()) break;
      p += 2;
    } else {
      out[p] = ToUpperAscii(out[p]);
      p += 1;
    }
  }
  return Text(std::move(out));
}

int CompareText(const Text& a, const Text& b) {
  // The code of the character at p, and the offset after it; the end (or a
  // lone first byte) is code 0.
  auto next = [](const Text& t, std::size_t& p) -> unsigned {
    if (p >= t.size()) return 0;
    const unsigned c = t.byte(p);
    // Only 0x81..0xFE starts a pair here, unlike IsLead, so 0x80 and 0xFF compare as single-byte
    // codes.
    if (c >= 0x81 && c <= 0xFE) {
      if (p + 1 >= t.size()) return 0;
      // The bytes B0 A1 give 0xB0A1, above every single-byte code, so a two-byte character ranks
      // after any ASCII byte.
      const unsigned code = c * 256 + t.byte(p + 1);
      p += 2;
      return code;
    }
    p += 1;
    return c;
  };
  std::size_t i = 0, j = 0;
  while (true) {
    const unsigned ca = next(a, i);
    const unsigned cb = next(b, j);
    if (ca != cb) return ca < cb ? -1 : 1;
    // Both texts ended, or both stopped at an equal lone first byte, with every earlier code
    // equal.
    if (ca == 0) return 0;
  }
}

int BytesLength(const Bytes& b) { return static_cast<int>(b.size()); }

Bytes BytesMid(const Bytes& b, int start, int n) {
  // Clamping the offset keeps substr from throwing; a start past the end gives empty bytes.
  const std::size_t offset = std::min(Offset(start), b.size());
  const std::size_t count = n < 0 ? 0 : static_cast<std::size_t>(n);
  return Bytes(b.view().substr(offset, count));
}

Bytes ZeroBytes(int n) {
  if (n <= 0) return {};
  return Bytes(std::string(static_cast<std::size_t>(n), '\0'));
}

Bytes TextToBytes(const Text& t) { return Bytes(t.view()); }

Text BytesToText(const Bytes& b) { return Text(b.view()); }

Text BytesToText(Bytes&& b) { return Text(std::move(b).ReleaseString()); }

}  // namespace cangtou
