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
  bool canSave = false;  // also 打印…
  bool canShowCredits = false;
  bool pinyinShown = false;
};
PoemMenuState PoemMenuNow(const ProgramState& state);

// The header, then each line followed by "　" and its credit when known, one
// per line ("\n").
// Example: 姓名：张三 / 张灯结彩迎新春，　李白〔唐〕《静夜思》 / …
Text PoemClipboardText(const ShownPoem& poem);

// "藏头诗-<name>.png"; characters a file name cannot hold on the common
// systems (/ \ : * ? " < > | and control characters) become "_", and the
// name is cut to 32 characters. The prefix keeps it from starting with a dot.
Text SuggestedPictureName(const Text& name);

// The picture 保存为图片… and 打印… make: the header, every line and the
// credits of the lines, each source named once ("李白《静夜思》、王维《渭城曲》").
PoemPicture PictureOf(const ShownPoem& poem);

// The rows of the 出处 dialog: every line with its credit, a run of lines
// from one poem as one row.
std::vector<CreditRow> CreditRowsOf(const ShownPoem& poem);

// 复制诗句: the poem's text to the clipboard; nothing without a poem.
void OnCopyPoem(WindowServices& services, const ProgramState& state);
// 保存为图片…: asks where, then writes the poem's picture there (".png"
// added when the chosen name lacks it). True when a picture was written.
bool OnSavePicture(WindowServices& services, const ProgramState& state);
// The asking and saving of OnSavePicture for any poem.
bool SavePoemPictureOf(WindowServices& services, const ShownPoem& poem);
// 打印…: the same picture through the print dialog.
bool OnPrintPicture(WindowServices& services, const ProgramState& state);
// 出处: the dialog of each line with its credit.
void OnShowCredits(WindowServices& services, const ProgramState& state);
// 显示拼音: shows or hides the readings above the characters of every label;
// the reading table is read the first time it is needed.
void OnShowPinyin(WindowServices& services, ProgramState& state, bool shown);

// The note of 透明标签1 for header, and those of 透明标签2..5 for the lines of
// poem's page (0-based; empty notes where it has no line), with readings
// while pinyin is shown. Takes no lock of the state's tickets.
LabelNote HeaderNote(const ProgramState& state, const Text& header);
void SendPoemNotes(WindowServices& services, const ProgramState& state, const ShownPoem& poem,
                   int page);

}  // namespace cangtou
