// The credits cangtou-cli prints below a poem, in UTF-8: one row per line,
// and a run of lines from one poem under a single heading.
//
//     张侯问舍复何时　吕本中〔宋〕《会稽初秋四首  其二》
//     二至四句：王维〔唐〕《山居秋暝》
//       三千宫面宿胭脂
//       ...
#pragma once

#include <string>
#include <vector>

#include "service/core/compose.h"

namespace cangtou::poemsvc {

struct CreditRow {
  std::string line;    // the line, no closing mark
  std::string credit;  // "李白〔唐〕《静夜思》", "" for none (出处不详)
  bool adapted = false;
};

struct RunRow {
  int first = 0, last = 0;  // display lines, from 1, both included
  std::string heading;      // "二至四句：王维〔唐〕《山居秋暝》"
};

// Each row "  line　credit" ("（据原句改写）" after an adapted line's credit);
// the rows of a run indented under "  heading", an adapted one marked
// "　（据原句改写）". Runs out of range, out of order or overlapping an earlier
// one are left out, their rows shown one by one.
[[nodiscard]] std::string CreditList(const std::vector<CreditRow>& rows,
                                     const std::vector<RunRow>& runs);

// The same for a composed poem: titles cut by ShownTitle, runs as
// Poem::runs with RunLabel headings.
[[nodiscard]] std::string CreditList(const Poem& poem);

}  // namespace cangtou::poemsvc
