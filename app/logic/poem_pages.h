// A poem longer than four lines (a long name's) is shown four lines a page
// on 透明标签2..透明标签5; a cue under the poem tells there is more, and a
// click, the wheel or the page keys turn the page.
#pragma once

#include "app/logic/program_state.h"
#include "app/services.h"

namespace cangtou {

inline constexpr int kLinesPerPage = 4;

// At least 1, also for a poem without lines.
int PageCount(const ShownPoem& poem);

// "" for a poem of one page, else e.g. "第1/2页 · 单击、滚轮或翻页键翻页".
Text PageCue(int page, int pageCount);

// The lines of page (0-based) whole on the labels, "" where it has none,
// with their notes and the cue. No lock is taken: callers hold the state's.
void WritePage(WindowServices& services, const ProgramState& state, const ShownPoem& poem,
               int page);

// A left click on the poem area: while typing is under way it shows the rest
// of the page at once; after, it turns to the next page (after the last
// comes the first).
void OnPoemAreaClicked(WindowServices& services, ProgramState& state);
// The wheel or a page key: delta pages on (negative: back), not past the ends.
void OnTurnPage(WindowServices& services, ProgramState& state, int delta);

}  // namespace cangtou
