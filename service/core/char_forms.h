// The forms a character is filed and looked up by: the fold of variant and
// old forms to their standard form in GB2312 (applied to the corpus's
// text), and the name forms the index stores (how a typed character finds
// its lines).
#pragma once

#include <unordered_map>
#include <vector>

#include "service/core/chinese_convert.h"
#include "service/core/gbk_table.h"
#include "service/core/index_format.h"
#include "service/core/result.h"
#include "service/core/unihan.h"

namespace cangtou::poemsvc {

// Variant form -> its standard form in GB2312.
using FoldTable = std::unordered_map<char32_t, char32_t>;

// Variant and old forms a modern reader stumbles over (隠 歳 髙 毎 鐡 …),
// each to the standard form in GB2312 where one exists: OpenCC's Taiwan,
// Hong Kong and Japanese variant tables, then Unihan's variant fields, then
// a short table of our own for the commonest forms those miss. Fails when
// OpenCC lacks one of its tables.
[[nodiscard]] Result<FoldTable> FoldVariants(const GbkTable& gbk, const Unihan& unihan,
                                             const ChineseConverter& t2s);

// For every Han code point with a GBK form: the form the corpus files it
// under (its OpenCC simplified form, as the lines were converted) and
// other forms to try (itself, its traditional form, Unihan variants, the
// standard form its lines were folded to). Sorted by code point.
[[nodiscard]] std::vector<format::NameForm> NameForms(const GbkTable& gbk, const Unihan& unihan,
                                                      const ChineseConverter& t2s,
                                                      const ChineseConverter& s2t,
                                                      const FoldTable& fold);

}  // namespace cangtou::poemsvc
