/*
 * Keeps the person's settings and poem history in step between ProgramState and the files behind
 * them. LoadUserFiles sets the settings folder that Remember writes to, and it installs the
 * history that RememberPoem adds to. Each settings handler copies the current Settings, changes
 * one field, stores the copy back in the state and then saves the whole set. The history handlers
 * show, copy or save a single poem through WindowServices.
 */
#include "app/logic/user_choices.h"

#include "app/logic/generate_command.h"
#include "app/logic/poem_menu.h"
#include "app/logic/poem_pages.h"
#include "text/codec.h"

namespace cangtou {
namespace {

// Writes every current setting, not just the one that changed; with an empty settings folder
// SaveSettings writes nothing, so the change lives in memory for this run only.
void Remember(const ProgramState& state) {
  SaveSettings(state.SettingsFolder(), state.CurrentSettings());
}

}  // namespace

void LoadUserFiles(WindowServices& services, ProgramState& state, const std::string& settingsFolder,
                   const std::string& dataFolder) {
  state.SetSettingsFolder(settingsFolder);
  state.SetSettings(LoadSettings(settingsFolder));
  // An empty dataFolder gives an empty path and Load is never called, so the history is kept for
  // this run only.
  auto history = std::make_shared<PoemHistory>(dataFolder.empty() ? std::string()
                                                                  : dataFolder + "/history.txt");
  if (!dataFolder.empty()) {
    const HistoryLoad load = history->Load();
    // The message is shown before the history reaches the state; the history is installed whether
    // or not the file was damaged.
    if (load.damaged) services.ShowMessage(DamagedHistoryMessage(load));
  }
  state.SetHistory(std::move(history));
}

Text DamagedHistoryMessage(const HistoryLoad& load) {
  // An empty setAside means the damaged file could not be moved, so the message says it stays in
  // place and new poems are not written into it.
  if (load.setAside.empty())
    return "历史文件已损坏，也没能把它挪开；它原样留着，这次的诗不会写进去。"_gbk;
  return "历史文件已损坏，已原样另存为 "_gbk + Utf8ToGbk(load.setAside) +
         "；新的历史从这里开始。"_gbk;
}

void OnMuteToggled(WindowServices& services, ProgramState& state, bool muted) {
  Settings settings = state.CurrentSettings();
  settings.muted = muted;
  state.SetSettings(settings);
  // Only muting acts on the sound at once; unmuting starts nothing until the next typing sound.
  if (muted) services.PauseMp3();
  Remember(state);
}

void OnChoicesChosen(ProgramState& state, const PoemChoices& choices) {
  Settings settings = state.CurrentSettings();
  settings.choices = choices;
  state.SetSettings(settings);
  Remember(state);
}

void PlayTypingSound(WindowServices& services, const ProgramState& state) {
  if (!state.CurrentSettings().muted) services.PlayMp3(-1, TypingSoundPath());
}

void OnHistoryShow(WindowServices& services, ProgramState& state, const ShownPoem& poem) {
  state.SetCurrentHeader(poem.header);
  // The header is stored in the state first, so the state already holds it by the time
  // ShowWholePoem runs the callback.
  state.ShowWholePoem(poem, PageCount(poem), [&] {
    services.SetLabelText(Label::k1, poem.header);
    services.SetLabelNote(Label::k1, HeaderNote(state, poem.header));
    WritePage(services, state, poem, 0);
    services.PauseMp3();
  });
}

void OnHistoryCopy(WindowServices& services, const ShownPoem& poem) {
  services.SetClipboardText(PoemClipboardText(poem));
}

bool OnHistorySave(WindowServices& services, const ShownPoem& poem) {
  return SavePoemPictureOf(services, poem);
}

void RememberPoem(const ProgramState& state, const ShownPoem& poem) {
  // Without a history in the state, the poem is not recorded anywhere.
  if (const auto history = state.History()) history->Add(poem, HistoryTimeNow());
}

}  // namespace cangtou
