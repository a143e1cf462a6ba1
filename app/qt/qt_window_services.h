// WindowServices over the Qt window, SDL_mixer and std::thread. Callable from
// any thread: what a worker writes is stored at once under a lock (so a read
// from any thread sees it) and reaches the widgets through the user-interface
// thread's event queue; no widget is touched off that thread, and no worker
// ever waits for it (it may be asleep inside the typing animation).
#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "app/qt/conversions.h"
#include "app/qt/main_window.h"
#include "app/qt/sound_player.h"
#include "app/services.h"

namespace cangtou {

struct QtServicesOptions {
  // When given, every Sleep waits this long instead (tests shorten the
  // typing animation's 300 ms steps).
  std::optional<int> sleepMilliseconds;
  // When given, asked instead of the platform's file dialog where to save a
  // picture (tests); gets the suggested path, returns the chosen one or "".
  std::function<QString(const QString& suggestedPath)> askSavePath;
  // When given, called instead of the print dialog with the page to print (tests).
  std::function<bool(const QImage& page)> print;
};

class QtWindowServices final : public WindowServices {
 public:
  // Construct on the user-interface thread; window and sound must outlive
  // this, which must outlive every thread it started.
  QtWindowServices(MainWindow& window, SoundPlayer& sound, QtServicesOptions options = {});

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
  void ShowBuiltInBackground() override;
  void ProcessEvents() override;
  void Sleep(int milliseconds) override;
  void PlayMp3(int count, const Text& path) override;
  void PauseMp3() override;
  bool StartThread(std::function<void()> body) override;
  void SetLabelNote(Label label, const LabelNote& note) override;
  void SetClipboardText(const Text& text) override;
  Text AskSavePicturePath(const Text& suggestedName) override;
  bool SavePoemPicture(const Text& path, const PoemPicture& picture) override;
  bool PrintPoemPicture(const PoemPicture& picture) override;
  void ShowCredits(const std::vector<CreditRow>& rows) override;
  void SetPageCue(const Text& cue) override;
  void ShowSourcePoem(long long number, const Text& text) override;
  void ShowMessage(const Text& text) override;
  // What the 出处 dialog's 全诗 buttons call (the program binds it).
  void SetSourceAsked(std::function<void(long long poem)> asked) {
    sourceAsked_ = std::move(asked);
  }

  // The 出处 dialog last shown, while it is open.
  QDialog* creditsDialog() const { return credits_; }
  // The window's client area at twice its pixel density.
  QImage WindowPicture() const;
  // The poem's picture as 保存为图片… writes it.
  QImage PoemPictureImage(const PoemPicture& picture) const;

  // Threads started here that have not finished yet (tests wait for 0).
  int RunningThreads() const { return running_.load(); }

 private:
  bool OnUiThread() const;
  // Runs apply now on the user-interface thread, else queues it there; it is
  // dropped if the window is gone by then.
  void OnUi(std::function<void()> apply);
  void ShowLabel(int index);  // user-interface thread: the stored text to the widget

  MainWindow& window_;
  SoundPlayer& sound_;
  const QtServicesOptions options_;

  mutable std::mutex mutex_;  // guards the copies below
  std::array<Text, 5> labels_;
  Text edit_;
  bool ticked_ = false;
  std::vector<Text> items_;
  int selection_ = -1;

  std::atomic<int> running_{0};
  QPointer<QDialog> credits_;
  std::function<void(long long poem)> sourceAsked_;
};

}  // namespace cangtou
