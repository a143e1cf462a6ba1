#include "service/server/unicode.h"

#include <atomic>
#include <cstdint>

#include "text/codec.h"

namespace cangtou::poemsvc {
namespace {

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
    const auto [c, len] = DecodeUtf8At(utf8, i);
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

}  // namespace cangtou::poemsvc
