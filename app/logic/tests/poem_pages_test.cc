/*
 * Tests paging a poem four lines to a page, with at least one page even when the poem is empty.
 * The page cue appears only when there is more than one page. A click while the lines type
 * finishes the typing and does not turn the page. A wholly shown poem turns at once.
 */
#include "app/logic/poem_pages.h"

#include <gtest/gtest.h>

#include "app/logic/tests/fake_services.h"
#include "text/codec.h"

namespace cangtou {
namespace {

using testing::FakeServices;

ShownPoem PoemOf(int lines) {
  ShownPoem poem;
  // The lines are "行1" to "行n", so each label's text tells which line it holds.
  for (int i = 0; i < lines; ++i) poem.lines.push_back(Utf8ToGbk("行" + std::to_string(i + 1)));
  return poem;
}

// Nine lines need three pages: four, four, then one.
TEST(PageCount, FourLinesAPage) {
  const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}, {16, 4}};
  for (auto [lines, pages] : cases) EXPECT_EQ(PageCount(PoemOf(lines)), pages) << lines;
}

// The page index starts at zero; the cue shows index+1 of the count.
TEST(PageCue, OnlyWhereThereIsMoreThanOnePage) {
  EXPECT_EQ(PageCue(0, 1), Text());
  EXPECT_EQ(GbkToUtf8String(PageCue(0, 2)), "第1/2页 · 单击、滚轮或翻页键翻页");
  EXPECT_EQ(GbkToUtf8String(PageCue(3, 4)), "第4/4页 · 单击、滚轮或翻页键翻页");
}

TEST(OnPoemAreaClicked, FinishesTypingUnderWayAndTurnsNothingThen) {
  FakeServices services;
  ProgramState state;
  const ProgramState::Ticket press = state.BeginPress();
  ASSERT_TRUE(state.SetShownPoem(press, PoemOf(8)));
  OnPoemAreaClicked(services, state);
  EXPECT_TRUE(state.FinishingNow(press));
  EXPECT_EQ(state.ShownPage(), 0);
}

TEST(OnTurnPage, AWholePoemShownFromTheHistoryTurnsAtOnce) {
  FakeServices services;
  ProgramState state;
  const ShownPoem poem = PoemOf(6);
  state.ShowWholePoem(poem, PageCount(poem));
  OnTurnPage(services, state, 1);
  EXPECT_EQ(GbkToUtf8String(services.LabelText(Label::k2)), "行5");
  EXPECT_EQ(GbkToUtf8String(services.LabelText(Label::k3)), "行6");
  EXPECT_EQ(services.LabelText(Label::k4), Text());
  EXPECT_EQ(services.Cue(), "第2/2页 · 单击、滚轮或翻页键翻页");
  OnTurnPage(services, state, -1);
  EXPECT_EQ(GbkToUtf8String(services.LabelText(Label::k5)), "行4");
}

}  // namespace
}  // namespace cangtou
