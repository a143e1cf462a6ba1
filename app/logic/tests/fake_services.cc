/*
 * Stands in for the window services in logic tests by keeping every label, combo, note, clipboard,
 * save and picture value in memory and appending a readable UTF-8 entry for most calls to one
 * shared log. A single mutex guards all state, because workers may run on real threads. Hooks on
 * ProcessEvents and Sleep run after that lock is released, so a test can call back into the logic
 * mid-animation. StartThread either queues, runs inline or spawns each body, depending on the mode
 * fixed at construction. RunStartedThreads and JoinThreads later drain the queued bodies or join
 * the spawned threads.
 */
#include "app/logic/tests/fake_services.h"

#include <algorithm>

#include "text/codec.h"

namespace cangtou::testing {

// The enum's integer follows "label", so Label::k3 gives "label3"; LabelWrites searches the log
// for this same text plus "=".
std::string LabelName(Label label) { return "label" + std::to_string(static_cast<int>(label)); }

FakeServices::~FakeServices() { JoinThreads(); }

// Takes no lock of its own, so every caller must already hold mutex_.
void FakeServices::Record(std::string entry) { log_.push_back(std::move(entry)); }

Text FakeServices::LabelText(Label label) const {
  std::lock_guard lock(mutex_);
  // Labels sit at their enum value minus one, so Label::k1 uses slot 0 and Label::k5 slot 4 of the
  // five-slot array.
  return labels_[static_cast<int>(label) - 1];
}

void FakeServices::SetLabelText(Label label, const Text& text) {
  std::lock_guard lock(mutex_);
  labels_[static_cast<int>(label) - 1] = text;
  // The raw bytes go to labelWrites_, apart from the UTF-8 log entry, so LabelWriteBytes still
  // sees them after ClearLog while LabelWrites does not.
  labelWrites_.emplace_back(label, text);
  Record(LabelName(label) + "=" + GbkToUtf8String(text));
}

void FakeServices::SetLabelFont(Label label, const FontSpec& font) {
  std::lock_guard lock(mutex_);
  fonts_.emplace_back(label, font);
  Record("font " + LabelName(label));
}

Text FakeServices::EditText() const {
  std::lock_guard lock(mutex_);
  return edit_;
}

bool FakeServices::IsTicked() const {
  std::lock_guard lock(mutex_);
  return ticked_;
}

int FakeServices::AddComboItem(const Text& item) {
  std::lock_guard lock(mutex_);
  comboItems_.push_back(item);
  Record("item " + GbkToUtf8String(item));
  // The new item's index is the list size minus one, so the first item added gets 0.
  return static_cast<int>(comboItems_.size()) - 1;
}

Text FakeServices::ComboItemText(int index) const {
  std::lock_guard lock(mutex_);
  // An index outside the list yields an empty Text instead of failing.
  if (index < 0 || index >= static_cast<int>(comboItems_.size())) return {};
  return comboItems_[static_cast<std::size_t>(index)];
}

int FakeServices::ComboSelection() const {
  std::lock_guard lock(mutex_);
  return comboSelection_;
}

void FakeServices::SetComboSelection(int index) {
  std::lock_guard lock(mutex_);
  // With three items, 7 becomes 2 and -5 becomes -1; with no items both bounds are -1, so every
  // index ends as -1.
  comboSelection_ = std::clamp(index, -1, static_cast<int>(comboItems_.size()) - 1);
  Record("select " + std::to_string(comboSelection_));
}

void FakeServices::FocusCombo() {
  std::lock_guard lock(mutex_);
  comboFocused_ = true;
  Record("focus combo");
}

void FakeServices::SetBackgroundPicture(const Bytes& picture) {
  std::lock_guard lock(mutex_);
  backgrounds_.push_back(picture);
  Record("background " + std::to_string(picture.size()) + " bytes");
}

void FakeServices::ProcessEvents() {
  // The hook and the call number are copied under the lock and the hook is called after release,
  // because the hook may reenter the fake (for example a nested press writing labels) and
  // std::mutex is not recursive.
  std::function<void(int)> hook;
  int call;
  {
    std::lock_guard lock(mutex_);
    call = ++processEventsCalls_;
    Record("events");
    hook = onProcessEvents_;
  }
  if (hook) hook(call);
}

void FakeServices::Sleep(int milliseconds) {
  std::function<void(int)> hook;
  int call;
  {
    std::lock_guard lock(mutex_);
    call = ++sleepCalls_;
    // A negative delay is logged as 0; nothing actually waits.
    Record("sleep " + std::to_string(std::max(milliseconds, 0)));
    hook = onSleep_;
  }
  if (hook) hook(call);
}

void FakeServices::PlayMp3(int count, const Text& path) {
  std::lock_guard lock(mutex_);
  Record("play " + std::to_string(count) + " " + GbkToUtf8String(path));
}

void FakeServices::PauseMp3() {
  std::lock_guard lock(mutex_);
  Record("pause");
}

bool FakeServices::StartThread(std::function<void()> body) {
  {
    std::lock_guard lock(mutex_);
    // A failed start neither counts in StartedThreads nor keeps the body.
    if (threadStartFails_) {
      Record("thread start failed");
      return false;
    }
    ++startedThreads_;
    Record("thread");
    if (threads_ == Threads::kDeferred) {
      deferred_.push_back(std::move(body));
      return true;
    }
    if (threads_ == Threads::kReal) {
      // The thread starts while the lock is held, so the body's first call into the fake waits
      // until StartThread returns.
      realThreads_.emplace_back(std::move(body));
      return true;
    }
  }
  // Only kInline reaches this point, after the lock is released, so the body can call back into
  // the fake.
  body();
  return true;
}

void FakeServices::SetLabelNote(Label label, const LabelNote& note) {
  std::lock_guard lock(mutex_);
  notes_[static_cast<int>(label) - 1] = note;
}

void FakeServices::SetClipboardText(const Text& text) {
  std::lock_guard lock(mutex_);
  clipboard_ = text;
  Record("clipboard " + GbkToUtf8String(text));
}

Text FakeServices::AskSavePicturePath(const Text& suggestedName) {
  std::lock_guard lock(mutex_);
  Record("ask " + GbkToUtf8String(suggestedName));
  return saveAnswer_;
}

bool FakeServices::SavePoemPicture(const Text& path, const PoemPicture& picture) {
  std::lock_guard lock(mutex_);
  Record("save " + GbkToUtf8String(path));
  picture_ = picture;
  // Reports whatever SetSaveAnswer chose, yet the picture is stored even when that is false.
  return saveWrites_;
}

bool FakeServices::PrintPoemPicture(const PoemPicture& picture) {
  std::lock_guard lock(mutex_);
  Record("print");
  picture_ = picture;
  return true;
}

void FakeServices::SetPageCue(const Text& cue) {
  std::lock_guard lock(mutex_);
  cue_ = cue;
}

void FakeServices::ShowBuiltInBackground() {
  std::lock_guard lock(mutex_);
  Record("builtin background");
  backgrounds_.push_back(Bytes(std::string("builtin")));
}

void FakeServices::ShowMessage(const Text& text) {
  std::lock_guard lock(mutex_);
  Record("message " + GbkToUtf8String(text));
}

void FakeServices::ShowSourcePoem(long long number, const Text& text) {
  std::lock_guard lock(mutex_);
  Record("source " + std::to_string(number) + " " + GbkToUtf8String(text));
}

PoemPicture FakeServices::Picture() const {
  std::lock_guard lock(mutex_);
  return picture_;
}

std::string FakeServices::Cue() const {
  std::lock_guard lock(mutex_);
  return GbkToUtf8String(cue_);
}

void FakeServices::ShowCredits(const std::vector<CreditRow>& rows) {
  std::lock_guard lock(mutex_);
  creditRows_ = rows;
  Record("credits " + std::to_string(rows.size()));
}

void FakeServices::SetSaveAnswer(const Text& path, bool writes) {
  std::lock_guard lock(mutex_);
  saveAnswer_ = path;
  saveWrites_ = writes;
}

LabelNote FakeServices::Note(Label label) const {
  std::lock_guard lock(mutex_);
  return notes_[static_cast<int>(label) - 1];
}

Text FakeServices::Clipboard() const {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

std::vector<CreditRow> FakeServices::CreditRows() const {
  std::lock_guard lock(mutex_);
  return creditRows_;
}

void FakeServices::SetEditText(const Text& text) {
  std::lock_guard lock(mutex_);
  edit_ = text;
}

void FakeServices::SetTicked(bool ticked) {
  std::lock_guard lock(mutex_);
  ticked_ = ticked;
}

void FakeServices::SetThreadStartFails(bool fails) {
  std::lock_guard lock(mutex_);
  threadStartFails_ = fails;
}

void FakeServices::OnProcessEvents(std::function<void(int)> hook) {
  std::lock_guard lock(mutex_);
  onProcessEvents_ = std::move(hook);
}

void FakeServices::OnSleep(std::function<void(int)> hook) {
  std::lock_guard lock(mutex_);
  onSleep_ = std::move(hook);
}

// Bodies are taken one at a time and run outside the lock; the emptiness check repeats each time,
// so bodies started by a running body also run and are counted before returning.
int FakeServices::RunStartedThreads() {
  int ran = 0;
  for (;;) {
    std::function<void()> body;
    {
      std::lock_guard lock(mutex_);
      if (deferred_.empty()) return ran;
      body = std::move(deferred_.front());
      deferred_.erase(deferred_.begin());
    }
    body();
    ++ran;
  }
}

void FakeServices::JoinThreads() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    // The threads are swapped out under the lock and joined outside it, since a running body may
    // still need mutex_; the destructor calls this so no joinable std::thread is destroyed, which
    // would terminate the program.
    threads.swap(realThreads_);
  }
  for (auto& thread : threads) thread.join();
}

FakeServices::Log FakeServices::CallLog() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void FakeServices::ClearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

std::vector<std::string> FakeServices::LabelWrites(Label label) const {
  std::lock_guard lock(mutex_);
  const std::string prefix = LabelName(label) + "=";
  std::vector<std::string> writes;
  for (const auto& entry : log_) {
    // rfind at position 0 tests for a prefix; entries removed by ClearLog no longer count.
    if (entry.rfind(prefix, 0) == 0) writes.push_back(entry.substr(prefix.size()));
  }
  return writes;
}

std::vector<Text> FakeServices::LabelWriteBytes(Label label) const {
  std::lock_guard lock(mutex_);
  std::vector<Text> writes;
  for (const auto& [written, text] : labelWrites_) {
    if (written == label) writes.push_back(text);
  }
  return writes;
}

int FakeServices::StartedThreads() const {
  std::lock_guard lock(mutex_);
  return startedThreads_;
}

std::vector<Text> FakeServices::ComboItems() const {
  std::lock_guard lock(mutex_);
  return comboItems_;
}

bool FakeServices::ComboFocused() const {
  std::lock_guard lock(mutex_);
  return comboFocused_;
}

std::vector<Bytes> FakeServices::Backgrounds() const {
  std::lock_guard lock(mutex_);
  return backgrounds_;
}

std::vector<std::pair<Label, FontSpec>> FakeServices::Fonts() const {
  std::lock_guard lock(mutex_);
  return fonts_;
}

}  // namespace cangtou::testing
