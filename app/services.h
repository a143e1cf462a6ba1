// The seam between the program's logic and the platform: every window, sound
// and thread operation the generate command, the poem worker and the
// background chooser need. The Qt/SDL implementation lives in app/qt/; tests
// use an in-memory one. Every operation may be called from any thread, and
// none called from a worker may wait for the user-interface thread: the logic
// writes labels and pauses the sound from workers under a lock that the
// user-interface thread also takes, briefly, when a press begins and when its
// header is complete.
#pragma once

#include <functional>
#include <vector>

#include "poem/poem_notes.h"
#include "text/types.h"

namespace cangtou {

// The five transparent labels, 透明标签1..透明标签5.
enum class Label { k1 = 1, k2, k3, k4, k5 };

struct FontSpec {
  int angle = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int points = 9;
  Text face;
};

// One row of the credits dialog: a display line and its credit, or a run of
// lines from one poem credited once (lines joined by "\n", label "二至四句").
struct CreditRow {
  Text line;
  LineCredit credit;
  Text label;  // "" for a single line
};

// What a saved or printed picture of the poem shows: no control of the
// window, only the background with its title and seal, the header, every
// line (the name's characters standing out) and the credits in small at the
// foot.
struct PoemPicture {
  Text header;
  std::vector<Text> lines;
  Text name;     // its characters stand out where a line holds them
  Text credits;  // one line, "" for none
};

// What a label stands for beyond the text it shows at the moment: its whole
// text (what assistive tools read, also while it is being typed), its credit
// (the tooltip; "" for none) and, while pinyin is shown, each character's
// reading in order (an empty list draws plain text).
struct LabelNote {
  Text whole;
  Text credit;
  std::vector<Text> readings;
};

class WindowServices {
 public:
  virtual ~WindowServices() = default;

  // Label texts: a write is stored at once (a read from any thread returns
  // it) and shown on screen through the user-interface thread.
  virtual Text LabelText(Label label) const = 0;
  virtual void SetLabelText(Label label, const Text& text) = 0;
  virtual void SetLabelFont(Label label, const FontSpec& font) = 0;

  // 编辑框1's current text, and 选择框1's ticked state.
  virtual Text EditText() const = 0;
  virtual bool IsTicked() const = 0;

  // 组合框1: items are added at the end and never sorted.
  virtual int AddComboItem(const Text& item) = 0;   // its index, -1 on failure
  virtual Text ComboItemText(int index) const = 0;  // "" outside the list
  virtual int ComboSelection() const = 0;           // 0-based, -1 for none
  virtual void SetComboSelection(int index) = 0;    // clamped to -1..count-1; raises no event
  virtual void FocusCombo() = 0;

  // MainWindow's background: the bytes of a JPEG or PNG file; bytes that do not
  // decode leave the plain window colour.
  virtual void SetBackgroundPicture(const Bytes& picture) = 0;
  // The built-in picture again (the list's 默认).
  virtual void ShowBuiltInBackground() {}

  // Dispatches the calling thread's pending window events; nothing on a worker.
  virtual void ProcessEvents() = 0;
  // Waits; a negative value counts as 0.
  virtual void Sleep(int milliseconds) = 0;

  // One playback in the whole program: Play stops and discards the current
  // one; count -1 (or less) repeats without end, 0 plays nothing, n plays n
  // times. A missing or unplayable file plays nothing.
  virtual void PlayMp3(int count, const Text& path) = 0;
  virtual void PauseMp3() = 0;

  // Runs body on a new detached thread; false when no thread could be started.
  virtual bool StartThread(std::function<void()> body) = 0;

  // What the poem area's context menu and its labels need. A window
  // without them (a benchmark's, say) does nothing and saves nothing.
  virtual void SetLabelNote(Label /*label*/, const LabelNote& /*note*/) {}
  virtual void SetClipboardText(const Text& /*text*/) {}
  // Asks where to save a picture, offering suggestedName in the person's
  // pictures folder; "" when they cancel.
  virtual Text AskSavePicturePath(const Text& /*suggestedName*/) { return {}; }
  // The poem's picture over the window's background, at twice the pixel
  // density, as a PNG file at path; false when it could not be written.
  virtual bool SavePoemPicture(const Text& /*path*/, const PoemPicture& /*picture*/) {
    return false;
  }
  // The same picture through the platform's print dialog; false when the
  // person cancels or nothing was printed.
  virtual bool PrintPoemPicture(const PoemPicture& /*picture*/) { return false; }
  virtual void ShowCredits(const std::vector<CreditRow>& /*rows*/) {}
  // The whole source poem of number in the open 出处 dialog (or why there is
  // none); nothing when the dialog has closed.
  virtual void ShowSourcePoem(long long /*number*/, const Text& /*text*/) {}
  // A message the person should read (a damaged history file set aside),
  // shown without stopping the window.
  virtual void ShowMessage(const Text& /*text*/) {}
  // The line under the poem telling there are more pages ("" hides it).
  virtual void SetPageCue(const Text& /*cue*/) {}
};

}  // namespace cangtou
