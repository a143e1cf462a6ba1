// What our poem service's page says about its poem besides the lines: each
// line's credit and, for some characters, the reading the verse gives them.
// Both follow the poem element, so the lines themselves are still cut from
// the page exactly as before; another service's page simply has none.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "text/types.h"

namespace cangtou {

// Where a poem line comes from, as the poem service credits it.
struct LineCredit {
  Text poet, dynasty, title;  // any may be ""
  bool adapted = false;       // adapted from a real line
  // The source poem's number at the service that credited it (its /source
  // page); 0 when the page gives none.
  long long poem = 0;
};

// Consecutive display lines taken from one source poem, credited once.
struct RunCredit {
  int first = 0, last = 0;  // display lines, 1-based, inclusive
  Text label;               // "二至四句"
  std::optional<LineCredit> credit;
};

struct PoemNotes {
  // Per display line, in order; nullopt where the page names no source.
  std::vector<std::optional<LineCredit>> credits;
  // Per display line, one reading per character of the line as the window
  // shows it; "" where the page leaves the choice to us.
  std::vector<std::vector<Text>> readings;
  // Runs of lines from one poem, in page order; only well-formed ones
  // (first <= last, both >= 1).
  std::vector<RunCredit> runs;
};

// Reads the credits list (<ol class="credits">, items "line　poet〔dynasty〕
// 《title》", "（据原句改写）" for an adapted line, "出处不详" for none; an item
// may carry data-poem="N"), the runs list (<ol class="runs">, items
// <li data-lines="2-4">二至四句：credit</li>) and the readings list (<ol class="pinyin">, items of
// space-separated syllables, "-" for none) that follow the poem element. Only the first 64 KiB
// after the element are looked at. No poem element: no notes. Example:
// "…commetcontentNew'>床前…</div></li><ol class=\"credits\"><li><span>床前
// 明月光</span>　李白〔唐〕《静夜思》</li></ol>" -> credits {{李白, 唐, 静夜思}}.
PoemNotes ReadPoemNotes(const Text& page);

// A whole source poem as the service's /source?poem=N page gives it:
// <p class="credit">李白〔唐〕《静夜思》</p><ol class="source"><li>床前明月光</li>…</ol>.
struct SourcePoem {
  std::optional<LineCredit> credit;
  std::vector<Text> lines;
};
// No list gives no lines; only the first 64 KiB are looked at.
SourcePoem ReadSourcePoem(const Text& page);

// "李白〔唐〕《静夜思》", with "（据原句改写）" for an adapted line.
Text CreditText(const LineCredit& credit);
// The other way, from UTF-8; nullopt for "", "出处不详" or a text naming neither
// poet nor title.
std::optional<LineCredit> ParseCreditText(std::string_view utf8);

}  // namespace cangtou
