// GBK <-> Unicode for every double-byte character, as glibc's converter
// reads them: the table the index stores and the builder files lines by.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "service/core/result.h"

namespace cangtou::poemsvc {

struct GbkTable {
  std::vector<std::uint32_t> toUnicode;  // per slot, 0 when the slot holds no character
  std::unordered_map<char32_t, std::uint16_t> fromUnicode;

  // The GBK code of a code point, 0 when GBK has none.
  [[nodiscard]] std::uint16_t Gbk(char32_t cp) const {
    auto it = fromUnicode.find(cp);
    return it == fromUnicode.end() ? 0 : it->second;
  }
  // The same for a Han character only (see han.h), 0 for anything else.
  [[nodiscard]] std::uint16_t HanGbk(char32_t cp) const;
};

// Fails when iconv has no GBK. The user-defined area is left out: its slots
// hold no real character.
[[nodiscard]] Result<GbkTable> LoadGbkTable();

}  // namespace cangtou::poemsvc
