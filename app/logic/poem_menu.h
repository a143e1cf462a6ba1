// What the poem area offers when the person asks for it: its context menu
// (复制诗句, 保存为图片…, 出处, 显示拼音), the labels' notes (whole text,
// credit, pinyin) and the click that finishes the typing at once.
#pragma once

#include "app/logic/program_state.h"
#include "app/services.h"
#include "text/types.h"

namespace cangtou {

// Which items have something to act on: copying, saving and the credits need
// the newest press's poem, the credits also a credit the service gave.
struct PoemMenuState {
  bool canCopy = false;
  bool canSave = false;
  bool canShowCredits = false;
  bool pinyinShown = false;
};
PoemMenuState PoemMenuNow(const ProgramState& state);

// The header, then each line followed by "　" and its credit when known, one
// per line ("\n").
// Example: 姓名：张三 / 张灯结彩迎新春，　李白〔唐〕《静夜思》 / …
Text PoemClipboardText(const ShownPoem& poem);

// "藏头诗-<name>.png"; characters a file name cannot hold (/, \, control
// characters) become "_", and the name is cut to 32 characters.
Text SuggestedPictureName(const Text& name);

// 复制诗句: the poem's text to the clipboard; nothing without a poem.
void OnCopyPoem(WindowServices& services, const ProgramState& state);
// 保存为图片…: asks where, then writes the window's picture there (".png"
// added when the chosen name lacks it). True when a picture was written.
bool OnSavePicture(WindowServices& services, const ProgramState& state);
// 出处: the dialog of each line with its credit.
void OnShowCredits(WindowServices& services, const ProgramState& state);
// 显示拼音: shows or hides the readings above the characters of every label;
// the reading table is read the first time it is needed.
void OnShowPinyin(WindowServices& services, ProgramState& state, bool shown);
// A click on the poem area: the press under way shows the rest of its header
// and poem at once.
void OnPoemAreaClicked(ProgramState& state);

// The note of 透明标签1 for header, and those of 透明标签2..5 for poem (empty
// notes where it has no line), with readings while pinyin is shown.
LabelNote HeaderNote(const ProgramState& state, const Text& header);
void SendPoemNotes(WindowServices& services, const ProgramState& state, const ShownPoem& poem);

}  // namespace cangtou
