#include "app/logic/program_state.h"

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

ProgramState::Ticket ProgramState::NewTicket(const std::function<void()>& alongside) {
  std::lock_guard lock(ticketMutex_);
  ++newestTicket_;
  if (alongside) alongside();
  return newestTicket_;
}

ProgramState::Ticket ProgramState::BeginPress(const std::function<void()>& alongside) {
  std::lock_guard lock(ticketMutex_);
  pressTicket_ = ++newestTicket_;
  finishNow_ = false;
  shownPoem_.reset();
  if (alongside) alongside();
  return newestTicket_;
}

void ProgramState::FinishTypingNow() {
  std::lock_guard lock(ticketMutex_);
  finishNow_ = true;
}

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

bool ProgramState::IfCurrent(Ticket ticket, const std::function<void()>& action) {
  std::lock_guard lock(ticketMutex_);
  if (ticket != newestTicket_) return false;
  if (action) action();
  return true;
}

}  // namespace cangtou
