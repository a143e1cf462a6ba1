/*
 * Builds the credit text shown below a poem. The Poem overload turns each line into a CreditRow
 * and each run into a RunRow with 1-based inclusive bounds. It then hands both to the row
 * overload, which walks the lines in order and emits either a run heading with its indented lines
 * or a single credited line.
 */
#include "service/server/credit_list.h"

#include "service/core/credit.h"
#include "service/server/unicode.h"

namespace cangtou::poemsvc {

namespace {
constexpr std::string_view kAdapted = "（据原句改写）";
}  // namespace

std::string CreditList(const std::vector<CreditRow>& rows, const std::vector<RunRow>& runs) {
  const int n = static_cast<int>(rows.size());
  std::string out;
  std::size_t next = 0;  // the next run to show
  for (int i = 1; i <= n;) {
    // Skips any run that starts before the current line (out of order or overlapping an earlier
    // run), ends before it starts, or ends past the last line; the lines of a skipped run fall
    // through to single rows.
    while (next < runs.size() &&
           (runs[next].first < i || runs[next].last < runs[next].first || runs[next].last > n))
      ++next;  // one that cannot be shown
    // A run is taken only when it begins exactly at i; e.g. a run 2..4 is taken at i=2, and the
    // inner loop leaves i at 5.
    if (next < runs.size() && runs[next].first == i) {
      const RunRow& run = runs[next++];
      out += "  " + run.heading + "\n";
      for (; i <= run.last; ++i) {
        const CreditRow& row = rows[static_cast<std::size_t>(i - 1)];
        out += "    " + row.line + (row.adapted ? "　" + std::string(kAdapted) : "") + "\n";
      }
      continue;
    }
    const CreditRow& row = rows[static_cast<std::size_t>(i - 1)];
    out += "  " + row.line + "　" + (row.credit.empty() ? "出处不详" : row.credit) +
           (row.adapted ? std::string(kAdapted) : "") + "\n";
    ++i;
  }
  return out;
}

std::string CreditList(const Poem& poem) {
  std::vector<CreditRow> rows;
  for (const PoemLine& line : poem.lines) {
    // A line with neither author nor title gets an empty credit, which the row overload prints as
    // 出处不详.
    const bool known = !line.author.empty() || !line.title.empty();
    rows.push_back({.line = ToUtf8(line.text),
                    .credit = known ? SourceCredit(line.author, line.dynasty, line.title) : "",
                    .adapted = line.adapted});
  }
  std::vector<RunRow> runs;
  for (const PoemRun& run : poem.runs)
    runs.push_back({.first = run.first + 1,
                    .last = run.first + run.count,
                    .heading = RunLabel(run.first, run.count) + "：" +
                               SourceCredit(run.author, run.dynasty, run.title)});
  return CreditList(rows, runs);
}

}  // namespace cangtou::poemsvc
