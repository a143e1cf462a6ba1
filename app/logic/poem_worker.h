// The worker a press of 生成 starts: fetches the poem and types it onto
// 透明标签2..透明标签5, four lines a page, then pauses the typing sound.
#pragma once

#include "app/logic/program_state.h"
#include "app/services.h"
#include "text/types.h"

namespace cangtou {

// Display line 1..4 goes to 透明标签2..透明标签5.
Label PoemLineLabel(int line);

// The whole worker body: reads the name from 编辑框1 now (text typed during
// the header animation is part of it), fetches the page from the state's
// poem service and shows it with ShowPoemPage. Blocks for the request.
void FetchAndShowPoem(WindowServices& services, ProgramState& state, ProgramState::Ticket ticket);

// Cuts the lines out of page and, if 透明标签1 shows the current header at
// that moment, types the first four lines, one after another. Labels without
// a line keep their text. A longer poem then waits, the sound paused, for the
// person to turn to its next page (ProgramState::WaitForPageTurn), which is
// typed the same way with the sound playing. Then pauses the sound, also
// when nothing was shown.
// A worker whose ticket is no longer the newest (a later press began) stops
// before its next step and leaves the sound alone, so it never types into a
// newer press's labels nor silences its sound. The poem, with the credits and
// readings the page gives (ReadPoemNotes), becomes the state's shown poem,
// and the labels' notes follow it; a click on the poem makes the rest appear
// at once. name: the name the page was asked for.
void ShowPoemPage(WindowServices& services, ProgramState& state, ProgramState::Ticket ticket,
                  const Text& page, const Text& name = {});

}  // namespace cangtou
