/*
 * Splits a poem into four-line pages and writes one page, with its notes and cue, onto the line
 * labels; clicks and turns go through the state's TurnPage, which calls WritePage with the new
 * page.
 */
#include "app/logic/poem_pages.h"

#include "app/logic/poem_menu.h"
#include "app/logic/poem_worker.h"
#include "text/codec.h"
#include "text/numbers.h"

namespace cangtou {
namespace {

void Turn(WindowServices& services, ProgramState& state, int delta, bool wrap) {
  const std::optional<ShownPoem> poem = state.CurrentPoem();
  if (!poem) return;
  state.TurnPage(delta, PageCount(*poem), wrap,
                 [&](int page) { WritePage(services, state, *poem, page); });
}

}  // namespace

int PageCount(const ShownPoem& poem) {
  const int lines = static_cast<int>(poem.lines.size());
  // This is a ceiling division: 9 lines give (9 + 3) / 4 = 3 pages, and 0 lines give 1.
  return lines <= kLinesPerPage ? 1 : (lines + kLinesPerPage - 1) / kLinesPerPage;
}

Text PageCue(int page, int pageCount) {
  if (pageCount <= 1) return {};
  // page is 0-based and shown counting from 1.
  return "第"_gbk + IntToText(page + 1) + "/" + IntToText(pageCount) +
         "页 · 单击、滚轮或翻页键翻页"_gbk;
}

void WritePage(WindowServices& services, const ProgramState& state, const ShownPoem& poem,
               int page) {
  for (int k = 1; k <= kLinesPerPage; ++k) {
    const std::size_t i = static_cast<std::size_t>(page * kLinesPerPage + k - 1);
    services.SetLabelText(PoemLineLabel(k), i < poem.lines.size() ? poem.lines[i] : Text());
  }
  SendPoemNotes(services, state, poem, page);
  services.SetPageCue(PageCue(page, PageCount(poem)));
}

void OnPoemAreaClicked(WindowServices& services, ProgramState& state) {
  // While typing, a click only finishes the typing and never turns the page.
  if (state.Typing()) {
    state.FinishTypingNow();
    return;
  }
  Turn(services, state, 1, true);
}

void OnTurnPage(WindowServices& services, ProgramState& state, int delta) {
  Turn(services, state, delta, false);
}

}  // namespace cangtou
