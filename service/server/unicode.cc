#include "service/server/unicode.h"

#include <atomic>
#include <cstdint>

#include "text/codec.h"

namespace cangtou::poemsvc {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one sequence at s[i]; returns the code point and its length, or
// length 0 when the bytes there are not valid UTF-8.
std::pair<char32_t, std::size_t> DecodeOne(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t len = 0;
  char32_t c = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return {0, 0};
  }
  if (i + len > s.size()) return {0, 0};
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, len};
}

// GBK bytes of each character of the basic plane, filled on first use: 0 not
// yet known, else the byte count in the top byte and up to two bytes below
// (count 4 means GB18030's four-byte form, taken from iconv every time).
std::atomic<std::uint32_t> gbkCodes[0x10000];

std::uint32_t GbkCode(char32_t c) {
  auto& slot = gbkCodes[c];
  std::uint32_t code = slot.load(std::memory_order_relaxed);
  if (code != 0) return code;
  std::string utf8;
  AppendUtf8(utf8, c);
  const Text gbk = Utf8ToGbk(utf8);
  if (gbk.size() == 2) {
    code = (2u << 24) | (static_cast<std::uint32_t>(gbk.byte(0)) << 8) | gbk.byte(1);
  } else if (gbk.size() == 1) {
    code = (1u << 24) | gbk.byte(0);
  } else {
    code = 4u << 24;
  }
  slot.store(code, std::memory_order_relaxed);  // racing threads store the same value
  return code;
}

}  // namespace

void AppendGbk(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  const std::uint32_t code = c < 0x10000 ? GbkCode(c) : (4u << 24);
  switch (code >> 24) {
    case 1:
      out += static_cast<char>(code & 0xFF);
      break;
    case 2:
      out += static_cast<char>((code >> 8) & 0xFF);
      out += static_cast<char>(code & 0xFF);
      break;
    default: {
      std::string utf8;
      AppendUtf8(utf8, c);
      out += Utf8ToGbk(utf8).str();
    }
  }
}

std::string ToGbk(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // ASCII is most of a page and stays as it is: copy it a run at a time.
    std::size_t run = i;
    while (run < utf8.size() && static_cast<unsigned char>(utf8[run]) < 0x80) ++run;
    out.append(utf8.substr(i, run - i));
    i = run;
    if (i == utf8.size()) break;
    const auto [c, len] = DecodeOne(utf8, i);
    if (len == 0) {
      out += '?';
      ++i;
    } else {
      AppendGbk(out, c);
      i += len;
    }
  }
  return out;
}

bool HasTwoByteGbk(char32_t c) { return c >= 0x80 && c < 0x10000 && (GbkCode(c) >> 24) == 2; }

std::optional<std::u32string> FromUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto [c, len] = DecodeOne(s, i);
    if (len == 0) return std::nullopt;
    out += c;
    i += len;
  }
  return out;
}

std::u32string FromUtf8Lenient(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto [c, len] = DecodeOne(s, i);
    out += len == 0 ? kReplacement : c;
    i += len == 0 ? 1 : len;
  }
  return out;
}

}  // namespace cangtou::poemsvc
