// What our poem service's page says about its poem besides the lines: each
// line's credit and, for some characters, the reading the verse gives them.
// Both follow the poem element, so the lines themselves are still cut from
// the page exactly as before; another service's page simply has none.
#pragma once

#include <optional>
#include <vector>

#include "text/types.h"

namespace cangtou {

// Where a poem line comes from, as the poem service credits it.
struct LineCredit {
  Text poet, dynasty, title;  // any may be ""
  bool adapted = false;       // adapted from a real line
};

struct PoemNotes {
  // Per display line, in order; nullopt where the page names no source.
  std::vector<std::optional<LineCredit>> credits;
  // Per display line, one reading per character of the line as the window
  // shows it; "" where the page leaves the choice to us.
  std::vector<std::vector<Text>> readings;
};

// Reads the credits list (<ol class="credits">, items "line　poet〔dynasty〕
// 《title》", "（据原句改写）" for an adapted line, "出处不详" for none) and the
// readings list (<ol class="pinyin">, items of space-separated syllables, "-"
// for none) that follow the poem element. Only the first 64 KiB after the
// element are looked at. No poem element: no notes.
// Example: "…commetcontentNew'>床前…</div></li><ol class=\"credits\"><li><span>床前
// 明月光</span>　李白〔唐〕《静夜思》</li></ol>" -> credits {{李白, 唐, 静夜思}}.
PoemNotes ReadPoemNotes(const Text& page);

// "李白〔唐〕《静夜思》", with "（据原句改写）" for an adapted line.
Text CreditText(const LineCredit& credit);

}  // namespace cangtou
