/*
 * Converts the GBK name to UTF-16, then writes each code unit as itself, as %XX or as %uXXXX,
 * according to PassesUnescaped.
 */
#include "poem/script_escape.h"

#include <string>

#include "text/codec.h"

namespace cangtou {
namespace {

bool PassesUnescaped(char16_t unit) {
  if ((unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
      (unit >= u'0' && unit <= u'9')) {
    return true;
  }
  switch (unit) {
    case u'@':
    case u'*':
    case u'_':
    case u'+':
    case u'-':
    case u'.':
    case u'/':
      return true;
    default:
      return false;
  }
}

// Writes the low digits × 4 bits of value as upper-case hex, most significant first: 0x5F20 with 4
// digits gives "5F20".
void AppendHex(std::string& out, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

Text ScriptEscape(const Text& text) {
  std::string out;
  for (char16_t unit : GbkToUtf16(text)) {
    if (PassesUnescaped(unit)) {
      out += static_cast<char>(unit);
    } else if (unit < 256) {
      out += '%';
      AppendHex(out, unit, 2);
    } else {
      out += "%u";
      AppendHex(out, unit, 4);
    }
  }
  return Text(std::move(out));
}

}  // namespace cangtou
