// In-memory window services for tests of the logic: records every call,
// sleeps without waiting, and lets a test act in the middle of an animation
// (a nested press on ProcessEvents, a press while a worker sleeps) and decide
// when the started threads run.
#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/services.h"

namespace cangtou::testing {

class FakeServices : public WindowServices {
 public:
  // kDeferred: started bodies wait until RunStartedThreads (on the test's
  // thread); kInline: run at once inside StartThread; kReal: a real thread,
  // joined by JoinThreads or the destructor.
  enum class Threads { kDeferred, kInline, kReal };

  // One entry of the call log, e.g. "label2=床|", "sleep 300", "events",
  // "play -1 /x/打字声.mp3", "pause" (texts converted to UTF-8 for reading).
  using Log = std::vector<std::string>;

  explicit FakeServices(Threads threads = Threads::kDeferred) : threads_(threads) {}
  ~FakeServices() override;

  // WindowServices
  Text LabelText(Label label) const override;
  void SetLabelText(Label label, const Text& text) override;
  void SetLabelFont(Label label, const FontSpec& font) override;
  Text EditText() const override;
  bool IsTicked() const override;
  int AddComboItem(const Text& item) override;
  Text ComboItemText(int index) const override;
  int ComboSelection() const override;
  void SetComboSelection(int index) override;
  void FocusCombo() override;
  void SetBackgroundPicture(const Bytes& picture) override;
  void ProcessEvents() override;
  void Sleep(int milliseconds) override;
  void PlayMp3(int count, const Text& path) override;
  void PauseMp3() override;
  bool StartThread(std::function<void()> body) override;
  // Notes are kept apart from the call log (Notes); the menu's calls are
  // logged as "clipboard <text>", "ask <name>", "save <path>", "credits <rows>".
  void SetLabelNote(Label label, const LabelNote& note) override;
  void SetClipboardText(const Text& text) override;
  Text AskSavePicturePath(const Text& suggestedName) override;
  bool SavePoemPicture(const Text& path, const PoemPicture& picture) override;
  bool PrintPoemPicture(const PoemPicture& picture) override;
  void ShowCredits(const std::vector<CreditRow>& rows) override;
  void SetPageCue(const Text& cue) override;    // kept apart from the log (Cue)
  void ShowMessage(const Text& text) override;  // logged as "message <text>"
  // Logged, and Bytes "builtin" added to Backgrounds.
  void ShowBuiltInBackground() override;
  // Logged as "source <number> <text>".
  void ShowSourcePoem(long long number, const Text& text) override;

  // Set-up by the test.
  // What the save dialog answers ("" as if cancelled) and whether saving works.
  void SetSaveAnswer(const Text& path, bool writes = true);
  void SetEditText(const Text& text);
  void SetTicked(bool ticked);
  void SetThreadStartFails(bool fails);
  // Called (outside the fake's lock) on every ProcessEvents / Sleep; the
  // argument counts the calls from 1. Clear with {}.
  void OnProcessEvents(std::function<void(int call)> hook);
  void OnSleep(std::function<void(int call)> hook);

  // Runs the deferred bodies started so far, in start order; returns how many.
  int RunStartedThreads();
  void JoinThreads();

  // Readings.
  Log CallLog() const;
  void ClearLog();
  std::vector<std::string> LabelWrites(Label label) const;  // texts in UTF-8, in order
  std::vector<Text> LabelWriteBytes(Label label) const;     // the same as written
  int StartedThreads() const;
  std::vector<Text> ComboItems() const;
  bool ComboFocused() const;
  std::vector<Bytes> Backgrounds() const;
  std::vector<std::pair<Label, FontSpec>> Fonts() const;
  LabelNote Note(Label label) const;  // the last one set
  Text Clipboard() const;
  std::vector<CreditRow> CreditRows() const;  // of the last dialog
  PoemPicture Picture() const;                // the last one saved or printed
  std::string Cue() const;                    // in UTF-8

 private:
  void Record(std::string entry);

  const Threads threads_;
  mutable std::mutex mutex_;
  std::array<Text, 5> labels_;
  std::vector<std::pair<Label, Text>> labelWrites_;
  Text edit_;
  bool ticked_ = false;
  bool threadStartFails_ = false;
  std::vector<Text> comboItems_;
  int comboSelection_ = -1;
  bool comboFocused_ = false;
  std::vector<Bytes> backgrounds_;
  std::vector<std::pair<Label, FontSpec>> fonts_;
  std::array<LabelNote, 5> notes_;
  Text clipboard_;
  Text saveAnswer_;
  bool saveWrites_ = true;
  std::vector<CreditRow> creditRows_;
  PoemPicture picture_;
  Text cue_;
  Log log_;
  int processEventsCalls_ = 0;
  int sleepCalls_ = 0;
  std::function<void(int)> onProcessEvents_;
  std::function<void(int)> onSleep_;
  int startedThreads_ = 0;
  std::vector<std::function<void()>> deferred_;
  std::vector<std::thread> realThreads_;
};

// "label3" for Label::k3.
std::string LabelName(Label label);

}  // namespace cangtou::testing
