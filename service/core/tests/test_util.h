// Helpers shared by the core's tests: the fixture index and GBK codes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "service/core/verse_index.h"

namespace cangtou::poemsvc::testing {

// The index built from fixtures/chinese-poetry, opened once per test binary.
inline const VerseIndex& Fixture() {
  static const VerseIndex index = [] {
    std::string error;
    auto opened = VerseIndex::Open(FIXTURE_INDEX, &error);
    if (!opened) {
      ADD_FAILURE() << "fixture index: " << error;
      std::abort();
    }
    return std::move(*opened);
  }();
  return index;
}

// The GBK code of a character, through the index's own tables.
inline std::uint16_t Gbk(const VerseIndex& index, char32_t c) { return index.FormsOf(c).primary; }

inline std::string Utf8(std::u32string_view s) {
  std::string out;
  for (char32_t cp : s) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace cangtou::poemsvc::testing
