// The handler of 生成: draws a score, empties the labels, starts the typing
// sound, types the header line onto 透明标签1 and starts the poem worker.
#pragma once

#include <functional>

#include "app/logic/program_state.h"
#include "app/services.h"
#include "text/types.h"

namespace cangtou {

// "姓名：" + name, then "【" score "分】" when ticked; the name exactly as typed.
// Example: 张三, ticked, 95 -> 姓名：张三【95分】; "", not ticked -> 姓名：.
Text BuildHeaderLine(const Text& name, bool ticked, int score);

// DataDirectory() + "/打字声.mp3": beside the program, or in share/cangtou when installed.
Text TypingSoundPath();

// The score of a press: reseeds from the tick count, then 90..100.
int DrawScore();

// Runs on the user-interface thread; nests when a press arrives while the
// header is typing (events are processed between steps): the inner press runs
// whole, then the outer animation goes on with prefixes of the newer header
// and ends showing it. Each press starts one worker (FetchAndShowPoem) through
// services.StartThread; services and state must outlive it. A click on the
// poem (OnPoemAreaClicked) during the header shows the rest of it at once.
// drawScore is DrawScore but for tests.
void OnGenerateClicked(WindowServices& services, ProgramState& state,
                       const std::function<int()>& drawScore = DrawScore);

}  // namespace cangtou
