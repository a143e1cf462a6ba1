/*
 * Implements ProgramState with two separate locks. valuesMutex_ guards the plain values, and each
 * getter or setter holds it only for one copy. ticketMutex_ guards the ticket counter together
 * with everything that belongs to the newest press: the shown poem, paging, and the typing and
 * finishing flags. Each call that takes a ticket increments newestTicket_ and wakes turnChanged_,
 * so a worker blocked in WaitForPageTurn sees that it is stale. Worker-side calls compare their
 * ticket with newestTicket_ under that lock, and the callbacks passed in run under it, which
 * orders them against every other press.
 */
#include "app/logic/program_state.h"

#include <algorithm>

namespace cangtou {

Text ProgramState::CurrentHeader() const {
  std::lock_guard lock(valuesMutex_);
  return currentHeader_;
}

void ProgramState::SetCurrentHeader(const Text& header) {
  std::lock_guard lock(valuesMutex_);
  currentHeader_ = header;
}

Text ProgramState::PoemServiceHost() const {
  std::lock_guard lock(valuesMutex_);
  return poemServiceHost_;
}

void ProgramState::SetPoemServiceHost(const Text& host) {
  std::lock_guard lock(valuesMutex_);
  poemServiceHost_ = host;
}

// Only advances the counter: press state and pressTicket_ stay as they are, so a press's later
// tickets still satisfy FinishingNow.
ProgramState::Ticket ProgramState::NewTicket(const std::function<void()>& alongside) {
  std::lock_guard lock(ticketMutex_);
  ++newestTicket_;
  if (alongside) alongside();
  turnChanged_.notify_all();  // a worker waiting for a page turn is no longer current
  return newestTicket_;
}

// typing_ starts true so that TurnPage refuses every turn until the worker reports PageTyped or
// TypingEnded.
ProgramState::Ticket ProgramState::BeginPress(const std::function<void()>& alongside) {
  std::lock_guard lock(ticketMutex_);
  pressTicket_ = ++newestTicket_;
  finishNow_ = false;
  shownPoem_.reset();
  typing_ = true;
  page_ = typedPages_ = 0;
  waitingForTurn_ = turnGiven_ = false;
  if (alongside) alongside();
  turnChanged_.notify_all();
  return newestTicket_;
}

bool ProgramState::Typing() const {
  std::lock_guard lock(ticketMutex_);
  return typing_;
}

int ProgramState::ShownPage() const {
  std::lock_guard lock(ticketMutex_);
  return page_;
}

// typedPages_ only grows: typing page 1 after page 0 gives 2, and retyping page 0 leaves it at 2.
// Clearing typing_ is what lets TurnPage work again.
void ProgramState::PageTyped(Ticket ticket, int page) {
  std::lock_guard lock(ticketMutex_);
  if (ticket != newestTicket_) return;
  typedPages_ = std::max(typedPages_, page + 1);
  typing_ = false;
}

void ProgramState::TypingEnded(Ticket ticket) {
  std::lock_guard lock(ticketMutex_);
  if (ticket == newestTicket_) typing_ = false;
}

// waitingForTurn_ is what lets TurnPage hand over a kTyped turn. The predicate also covers
// spurious wake-ups, and a stale ticket returns false without clearing the flags.
bool ProgramState::WaitForPageTurn(Ticket ticket) {
  std::unique_lock lock(ticketMutex_);
  if (ticket != newestTicket_) return false;
  waitingForTurn_ = true;
  turnChanged_.wait(lock, [&] { return turnGiven_ || ticket != newestTicket_; });
  if (ticket != newestTicket_) return false;
  waitingForTurn_ = turnGiven_ = false;
  return true;
}

bool ProgramState::AwaitingPageTurn() const {
  std::lock_guard lock(ticketMutex_);
  return waitingForTurn_ && !turnGiven_;
}

PageTurn ProgramState::TurnPage(int delta, int pageCount, bool wrap,
                                const std::function<void(int page)>& show) {
  std::lock_guard lock(ticketMutex_);
  // No turn happens while a page is being typed, before any poem is shown, or for a poem of a
  // single page.
  if (typing_ || !shownPoem_ || pageCount <= 1) return {};
  int target = page_ + delta;
  // Example with page_ 0, delta -1 and pageCount 3: wrapping gives ((-1 % 3) + 3) % 3 = 2. Without
  // wrap the target clamps to 0, which equals page_, so the result is kNone.
  target =
      wrap ? ((target % pageCount) + pageCount) % pageCount : std::clamp(target, 0, pageCount - 1);
  if (target == page_) return {};
  // Pages below typedPages_ have been typed already, so they are shown whole through show while
  // the lock is held.
  if (target < typedPages_) {
    page_ = target;
    if (show) show(target);
    return {.kind = PageTurn::Kind::kWhole, .page = target};
  }
  // Only the page right after the last typed one, and only while a worker waits for it. Setting
  // typing_ again blocks further turns until that page is typed.
  if (target == typedPages_ && waitingForTurn_ && !turnGiven_) {
    page_ = target;
    turnGiven_ = typing_ = true;
    finishNow_ = false;  // a click that finished the page before does not finish this one
    turnChanged_.notify_all();
    return {.kind = PageTurn::Kind::kTyped, .page = target};
  }
  return {};
}

ProgramState::Ticket ProgramState::ShowWholePoem(ShownPoem poem, int pageCount,
                                                 const std::function<void()>& alongside) {
  std::lock_guard lock(ticketMutex_);
  pressTicket_ = ++newestTicket_;
  finishNow_ = false;
  shownPoem_ = std::move(poem);
  typing_ = false;
  page_ = 0;
  // Setting typedPages_ to pageCount makes every later turn kWhole, because no worker is left to
  // type a page.
  typedPages_ = pageCount;
  waitingForTurn_ = turnGiven_ = false;
  if (alongside) alongside();
  turnChanged_.notify_all();
  return newestTicket_;
}

void ProgramState::FinishTypingNow() {
  std::lock_guard lock(ticketMutex_);
  finishNow_ = true;
}

// ticket >= pressTicket_ rules out tickets taken before this press began, and ticket ==
// newestTicket_ rules out superseded workers. Example: BeginPress gives 5 and the worker's
// NewTicket gives 6, so a worker holding 6 is hurried while one holding 4 is not.
bool ProgramState::FinishingNow(Ticket ticket) const {
  std::lock_guard lock(ticketMutex_);
  return finishNow_ && ticket >= pressTicket_ && ticket == newestTicket_;
}

bool ProgramState::SetShownPoem(Ticket ticket, ShownPoem poem) {
  std::lock_guard lock(ticketMutex_);
  if (ticket != newestTicket_) return false;
  shownPoem_ = std::move(poem);
  return true;
}

std::optional<ShownPoem> ProgramState::CurrentPoem() const {
  std::lock_guard lock(ticketMutex_);
  return shownPoem_;
}

bool ProgramState::PinyinShown() const {
  std::lock_guard lock(valuesMutex_);
  return pinyinShown_;
}

void ProgramState::SetPinyinShown(bool shown) {
  std::lock_guard lock(valuesMutex_);
  pinyinShown_ = shown;
}

std::shared_ptr<const ReadingTable> ProgramState::Readings() const {
  std::lock_guard lock(valuesMutex_);
  return readings_;
}

void ProgramState::SetReadings(std::shared_ptr<const ReadingTable> table) {
  std::lock_guard lock(valuesMutex_);
  readings_ = std::move(table);
}

Settings ProgramState::CurrentSettings() const {
  std::lock_guard lock(valuesMutex_);
  return settings_;
}

void ProgramState::SetSettings(const Settings& settings) {
  std::lock_guard lock(valuesMutex_);
  settings_ = settings;
}

std::string ProgramState::SettingsFolder() const {
  std::lock_guard lock(valuesMutex_);
  return settingsFolder_;
}

void ProgramState::SetSettingsFolder(std::string folder) {
  std::lock_guard lock(valuesMutex_);
  settingsFolder_ = std::move(folder);
}

std::shared_ptr<PoemHistory> ProgramState::History() const {
  std::lock_guard lock(valuesMutex_);
  return history_;
}

void ProgramState::SetHistory(std::shared_ptr<PoemHistory> history) {
  std::lock_guard lock(valuesMutex_);
  history_ = std::move(history);
}

bool ProgramState::IfCurrent(Ticket ticket, const std::function<void()>& action) {
  std::lock_guard lock(ticketMutex_);
  if (ticket != newestTicket_) return false;
  if (action) action();
  return true;
}

}  // namespace cangtou
