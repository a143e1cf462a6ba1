// The service's HTML pages, in GBK as the program reads them.
//
// The program cuts the first stretch between "commetcontentNew" and
// "</div></li>" out of a page, deletes apostrophes, the red bold markup, every
// ">" and "<br/", and breaks lines after "，" and "。". So the poem element is
// the first <li><div class='commetcontentNew'> of the page, holds only the
// lines (no blanks or line breaks of the source), and everything a reader
// should see but the program should not type (the credits) comes after it.
#pragma once

#include <string_view>

#include "service/core/compose.h"
#include "service/server/whole_poem.h"
#include "text/types.h"

namespace cangtou::poemsvc {

// The poem page for name: lines separated by <br/>, odd lines ending in "，",
// even ones and the last in "。", the name's character of each line as
// <font color=red><b>X</b></font>; then a list crediting every line (poet,
// dynasty, title, adapted lines marked; data-poem="N" where the source poem
// is known, class="run" data-run="k" on the lines of run k), the runs each
// credited once (<ol class="runs"><li data-lines="2-4">二至四句：李白〔唐〕《…》),
// and the readings the verse decides (verse_readings.h; rhyme is the scheme
// the poem was composed under).
// Characters that would break the cut are left out of the lines.
// Below the credits, links that keep the request's name and options: 再写一首
// (/fasong.php again, a new poem), the form filled in with them, and the same
// request as /api/poem.
Text RenderPoemPage(const PoemRequest& request, const Poem& poem);
// The same for a request of name with the default options but rhyme.
Text RenderPoemPage(std::u32string_view name, const Poem& poem,
                    RhymeScheme rhyme = RhymeScheme::kQuatrain);

// Characters that would break the program's cut of the poem: ，。<>'& and
// line breaks.
bool BreaksTheCut(char32_t c);

// A page whose poem element holds the single line utf8Line (which should end
// in "。" and hold no "，"), so the program shows it like a poem; detail, when
// given, follows outside the element. Example: RenderMessagePage("请输入中文名字。").
Text RenderMessagePage(std::string_view utf8Line, std::string_view utf8Detail = {});

// The whole poem /source?poem=N shows, read by the program's 全诗:
// <p class="credit">李白〔唐〕《静夜思》</p><ol class="source"><li>床前明月光</li>…</ol>
// (the title cut by ShownTitle there, whole in the heading).
Text RenderSourcePage(const WholePoem& poem);

// The start page: a small form that asks /fasong.php for a poem, filled in
// with prefill's name and options when it has a name.
Text RenderFormPage(const PoemRequest& prefill = {});

// A plain page for answers outside the poem routes (404, 405, 400 of the
// HTTP layer): a heading and one sentence, no poem element.
Text RenderStatusPage(int status, std::string_view utf8Reason);

// &, <, >, " and ' as entities.
std::string HtmlEscape(std::string_view utf8);

}  // namespace cangtou::poemsvc
