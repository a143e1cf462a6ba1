/*
 * Builds the GBK/Unicode table by asking iconv to convert each double-byte grid code on its own. A
 * slot stays 0 and gets no reverse entry when iconv rejects the code, when the trail byte is 0x7F,
 * or when the result lies in the user-defined area.
 */
#include "service/core/gbk_table.h"

#include <iconv.h>

#include "service/core/han.h"
#include "service/core/index_format.h"

namespace cangtou::poemsvc {

std::uint16_t GbkTable::HanGbk(char32_t cp) const { return IsHan(cp) ? Gbk(cp) : 0; }

Result<GbkTable> LoadGbkTable() {
  iconv_t cd = iconv_open("UTF-32LE", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1)) return Failure{"iconv has no GBK"};
  GbkTable table;
  table.toUnicode.assign(format::kSlotCount, 0);
  for (int slot = 0; slot < format::kSlotCount; ++slot) {
    const std::uint16_t code = format::GbkOfSlot(slot);
    if ((code & 0xFF) == 0x7F) continue;
    char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    unsigned char out[8];
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    std::size_t il = 2, ol = sizeof out;
    // Resets the converter's state before each code, so a failed conversion cannot leave state
    // that affects the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A success must use both input bytes and produce exactly one 4-byte UTF-32 unit, which leaves
    // 4 of the 8 output bytes unused.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0 || ol != 4)
      continue;
    const char32_t cp = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
    if (cp >= 0xE000 && cp <= 0xF8FF) continue;  // user-defined area: no real character
    table.toUnicode[static_cast<std::size_t>(slot)] = cp;
    table.fromUnicode.emplace(cp, code);
  }
  iconv_close(cd);
  return table;
}

}  // namespace cangtou::poemsvc
