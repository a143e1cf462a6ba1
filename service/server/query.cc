/*
 * Reads query strings: SplitQuery cuts them into parameters, decoding only names, and FindParam
 * picks the first match, whose still-escaped value goes to DecodeQueryValue. That decoder chooses
 * per value between %u escapes read as UTF-16 units and percent bytes read as UTF-8, falling back
 * to GB18030. HanOnly then keeps only ideographs GBK can encode, and ParseUnsigned reads numbers
 * with an overflow check.
 */
#include "service/server/query.h"

#include <algorithm>

#include "service/server/unicode.h"
#include "text/codec.h"

namespace cangtou::poemsvc {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of n hex digits at s[i], or -1 when they are not all there.
long HexAt(std::string_view s, std::size_t i, std::size_t n) {
  // Too few characters left counts the same as a non-hex digit.
  if (i + n > s.size()) return -1;
  long v = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const int d = HexValue(s[i + k]);
    if (d < 0) return -1;
    // Digits accumulate in base 16: "2B" gives 2*16 + 11 = 43.
    v = v * 16 + d;
  }
  return v;
}

bool HasUnicodeEscape(std::string_view s) {
  // One %u anywhere makes the whole value decode as UTF-16 units, plain %XX escapes included.
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] == '%' && (s[i + 1] == 'u' || s[i + 1] == 'U')) return true;
  }
  return false;
}

std::u32string FromUtf16(std::u16string_view units) {
  std::u32string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // A high surrogate followed by a low one becomes one code point: D800 DC00 gives 0x10000 +
      // (0 << 10) + 0 = 0x10000.
      out += static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A lone surrogate, or a high one at the end, is replaced rather than kept.
      out += U'\uFFFD';
    } else {
      out += u;
    }
  }
  return out;
}

std::optional<std::u32string> DecodeScriptEscape(std::string_view s) {
  std::u16string units;
  units.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%') {
      const bool wide = i + 1 < s.size() && (s[i + 1] == 'u' || s[i + 1] == 'U');
      const long v = wide ? HexAt(s, i + 2, 4) : HexAt(s, i + 1, 2);
      if (v < 0) return std::nullopt;
      units += static_cast<char16_t>(v);
      // Skips the escape's remaining characters, "u" and four digits or two digits; the loop's ++i
      // takes the %.
      i += wide ? 5 : 2;
    } else if (c == '+') {
      units += u' ';
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      // In this form bytes stand for UTF-16 units one by one, so a raw non-ASCII byte has no
      // meaning and fails the whole value.
      return std::nullopt;
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  return FromUtf16(units);
}

std::optional<std::string> DecodePercentBytes(std::string_view s) {
  std::string bytes;
  bytes.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      const long v = HexAt(s, i + 1, 2);
      if (v < 0) return std::nullopt;
      // Bytes are kept raw here; whether they are UTF-8 or GBK is decided by the caller.
      bytes += static_cast<char>(v);
      i += 2;
    } else {
      bytes += s[i] == '+' ? ' ' : s[i];
    }
  }
  return bytes;
}

}  // namespace

std::vector<QueryParam> SplitQuery(std::string_view query) {
  std::vector<QueryParam> params;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    // A trailing & leaves an empty rest and ends the loop; a missing & makes this piece the last.
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    const std::string_view rawName = piece.substr(0, eq);
    QueryParam p;
    // A malformed escape in the name falls back to its raw bytes instead of dropping the
    // parameter.
    p.name = DecodePercentBytes(rawName).value_or(std::string(rawName));
    p.value = eq == std::string_view::npos ? std::string{} : std::string(piece.substr(eq + 1));
    params.push_back(std::move(p));
  }
  return params;
}

std::optional<std::string_view> FindParam(const std::vector<QueryParam>& params,
                                          std::string_view name) {
  for (const auto& p : params) {
    // The first match wins, so a repeated name's later values are ignored; the view points into
    // params and lives only as long as it does.
    if (p.name == name) return std::string_view(p.value);
  }
  return std::nullopt;
}

std::optional<std::u32string> DecodeQueryValue(std::string_view escaped) {
  // A %u value never takes the UTF-8 or GBK paths below.
  if (HasUnicodeEscape(escaped)) return DecodeScriptEscape(escaped);
  auto bytes = DecodePercentBytes(escaped);
  if (!bytes) return std::nullopt;
  if (auto utf8 = FromUtf8(*bytes)) return utf8;
  // Not UTF-8, so a GBK form; a zero byte would end the Text early and is no Han anyway.
  std::erase(*bytes, '\0');
  return FromUtf8Lenient(GbkToUtf8String(Text(std::move(*bytes))));
}

bool IsGbkHan(char32_t c) {
  const bool han =
      (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
  // GBK has no character outside the basic plane, so the extension blocks B and
  // later are Han but never GBK.
  return han && HasTwoByteGbk(c);
}

std::u32string HanOnly(std::u32string_view s) {
  std::u32string out;
  for (char32_t c : s) {
    if (IsGbkHan(c)) out += c;
  }
  return out;
}

std::optional<unsigned long long> ParseUnsigned(std::string_view s) {
  // More than twenty characters are refused before the loop.
  if (s.empty() || s.size() > 20) return std::nullopt;
  unsigned long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<unsigned long long>(c - '0');
    // Checks that v * 10 + d cannot pass the largest value: "18446744073709551616" fails at its
    // last digit, where v is 1844674407370955161 and (max - 6) / 10 is 1844674407370955160.
    if (v > (~0ULL - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace cangtou::poemsvc
