/*
 * Checks the text CreditList builds. A line outside any run gets its own row, indented two spaces,
 * with its credit. A run gets a heading row, and its lines sit under it, indented four spaces.
 * Adapted lines are marked （据原句改写）, and a line with no credit reads 出处不详. The table feeds the same
 * four lines with different runs; the second test builds the list from a Poem.
 */
#include "service/server/credit_list.h"

#include <gtest/gtest.h>

namespace cangtou::poemsvc {
namespace {

std::vector<CreditRow> FourRows() {
  return {{"甲子春", "李白〔唐〕《甲》", false},
          {"乙丑夏", "王维〔唐〕《乙》", false},
          {"丙寅秋", "王维〔唐〕《乙》", true},
          {"丁卯冬", "", false}};
}

TEST(CreditList, ARunIsCreditedOnceWithItsLinesUnderIt) {
  const struct {
    const char* what;
    std::vector<RunRow> runs;
    std::string list;
  } rows[] = {
      {"no runs",
       {},
       "  甲子春　李白〔唐〕《甲》\n"
       "  乙丑夏　王维〔唐〕《乙》\n"
       "  丙寅秋　王维〔唐〕《乙》（据原句改写）\n"
       "  丁卯冬　出处不详\n"},
      {"lines 2-4",
       {{2, 4, "二至四句：王维〔唐〕《乙》"}},
       "  甲子春　李白〔唐〕《甲》\n"
       "  二至四句：王维〔唐〕《乙》\n"
       "    乙丑夏\n"
       "    丙寅秋　（据原句改写）\n"
       "    丁卯冬\n"},
      {"two runs",
       {{1, 2, "一、二句：某《某》"}, {3, 4, "三、四句：某《某》"}},
       "  一、二句：某《某》\n"
       "    甲子春\n"
       "    乙丑夏\n"
       "  三、四句：某《某》\n"
       "    丙寅秋　（据原句改写）\n"
       "    丁卯冬\n"},
      {"past the last line, backwards, overlapping: left out",
       {{4, 5, "x"}, {3, 2, "y"}, {1, 2, "一、二句：某《某》"}, {2, 3, "z"}},
       "  一、二句：某《某》\n"
       "    甲子春\n"
       "    乙丑夏\n"
       "  丙寅秋　王维〔唐〕《乙》（据原句改写）\n"
       "  丁卯冬　出处不详\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(CreditList(FourRows(), row.runs), row.list);
  }
}

TEST(CreditList, FromAComposedPoem) {
  Poem poem;
  for (const char32_t* text : {U"甲子春", U"乙丑夏", U"丙寅秋", U"丁卯冬"})
    poem.lines.push_back({.text = text, .author = "王维", .dynasty = "唐", .title = "乙"});
  // Clearing the first line's author and title is what makes it read 出处不详.
  poem.lines[0].author = poem.lines[0].title = "";
  // The expected list shows first counted from 0 here: first 1 with count 3 covers the second to
  // fourth lines under 二至四句.
  poem.runs = {{.first = 1,
                .count = 3,
                .from = 5,
                .poem = 4,
                .author = "王维",
                .dynasty = "唐",
                .title = "乙"}};
  EXPECT_EQ(CreditList(poem),
            "  甲子春　出处不详\n"
            "  二至四句：王维〔唐〕《乙》\n"
            "    乙丑夏\n"
            "    丙寅秋\n"
            "    丁卯冬\n");
}

}  // namespace
}  // namespace cangtou::poemsvc
