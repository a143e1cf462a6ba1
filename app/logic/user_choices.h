// What the person chooses and keeps between runs: 静音, the poem's choices
// (选项…) and the history (历史), with the files behind them.
#pragma once

#include <string>

#include "app/logic/poem_history.h"
#include "app/logic/program_state.h"
#include "app/services.h"

namespace cangtou {

// After the window first shows: the settings from settingsFolder and the
// history from dataFolder + "/history.txt" ("" folders: kept for this run
// only). A damaged history file is set aside and the person told where.
void LoadUserFiles(WindowServices& services, ProgramState& state, const std::string& settingsFolder,
                   const std::string& dataFolder);

// The message for a damaged history file.
Text DamagedHistoryMessage(const HistoryLoad& load);

// 静音: no typing sound from now on (the sound playing stops); remembered.
void OnMuteToggled(WindowServices& services, ProgramState& state, bool muted);
// 选项…'s answer; remembered. The next press asks for it.
void OnChoicesChosen(ProgramState& state, const PoemChoices& choices);

// The typing sound, unless muted.
void PlayTypingSound(WindowServices& services, const ProgramState& state);

// A poem of the history: shown whole (as a press of its own: a press under
// way stops, its sound too), copied, or saved as a picture.
void OnHistoryShow(WindowServices& services, ProgramState& state, const ShownPoem& poem);
void OnHistoryCopy(WindowServices& services, const ShownPoem& poem);
bool OnHistorySave(WindowServices& services, const ShownPoem& poem);

// Where the worker's finished poem goes besides the window.
void RememberPoem(const ProgramState& state, const ShownPoem& poem);

}  // namespace cangtou
