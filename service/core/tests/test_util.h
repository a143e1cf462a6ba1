// Helpers shared by the core's tests: the fixture index, GBK codes, line texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "service/core/utf8.h"
#include "service/core/verse_index.h"

namespace cangtou::poemsvc::testing {

// The index built from fixtures/chinese-poetry, opened once per test binary.
inline const VerseIndex& Fixture() {
  static const VerseIndex index = [] {
    auto opened = VerseIndex::Open(FIXTURE_INDEX);
    if (!opened) {
      ADD_FAILURE() << "fixture index: " << opened.error();
      std::abort();
    }
    return std::move(*opened);
  }();
  return index;
}

// The GBK code of a character, through the index's own tables.
inline std::uint16_t Gbk(const VerseIndex& index, char32_t c) { return index.FormsOf(c).primary; }

inline std::string Utf8(std::u32string_view s) { return ToUtf8(s); }

// A text's GBK codes, character by character (0 for one GBK lacks).
inline std::vector<std::uint16_t> GbkCodes(const VerseIndex& index, std::u32string_view text) {
  std::vector<std::uint16_t> out;
  for (char32_t c : text) out.push_back(Gbk(index, c));
  return out;
}

// A filed line's text (line: its number, a posting masked with kLineMask).
inline std::u32string LineText(const VerseIndex& index, int length, std::uint32_t line) {
  std::uint16_t buf[7];
  std::u32string out;
  for (std::uint16_t g : index.LineCodes(length, line, buf)) out += index.ToUnicode(g);
  return out;
}

// Under CI (CI=true), where a missing real index means the corpus fetch or
// the index build failed.
inline bool InContinuousIntegration() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

}  // namespace cangtou::poemsvc::testing

// Opens a test that needs the real index (REAL_INDEX): without one it is
// skipped, except under CI, where a missing index fails it rather than
// passing as a skip.
#define SKIP_WITHOUT_REAL_INDEX()                                                        \
  if (!std::filesystem::exists(REAL_INDEX)) {                                            \
    if (::cangtou::poemsvc::testing::InContinuousIntegration())                          \
      FAIL() << "no verse index at " << REAL_INDEX << ": the build made none (CI=true)"; \
    GTEST_SKIP() << "no verse index at " << REAL_INDEX                                   \
                 << " (scripts/fetch-corpus, then build the verse-index target)";        \
  }
