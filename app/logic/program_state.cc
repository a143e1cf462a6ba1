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

bool ProgramState::IfCurrent(Ticket ticket, const std::function<void()>& action) {
  std::lock_guard lock(ticketMutex_);
  if (ticket != newestTicket_) return false;
  if (action) action();
  return true;
}

}  // namespace cangtou
