// The program-wide values shared by the user-interface thread and the poem
// workers. The program keeps one instance for the whole life of the process:
// workers are never awaited and may outlive the window, so the instance (like
// the window services) must outlive every worker.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "text/types.h"

namespace cangtou {

class ProgramState {
 public:
  using Ticket = std::uint64_t;

  explicit ProgramState(Text poemServiceHost = {}) : poemServiceHost_(std::move(poemServiceHost)) {}
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  // The header line last built by a press ("" at start). A read never
  // overlaps a replacement: it returns one whole header, old or new.
  Text CurrentHeader() const;
  void SetCurrentHeader(const Text& header);

  // The poem service: a bare host or "host:port".
  Text PoemServiceHost() const;
  void SetPoemServiceHost(const Text& host);

  // Presses are told apart by tickets, not by header text (the same name
  // pressed twice gives equal headers). A press takes a ticket when it begins
  // and another when it starts its worker; a worker stays current while its
  // ticket is the newest. alongside runs under the same lock as IfCurrent, so
  // what it writes (the emptied labels) can never be overwritten afterwards
  // by a worker that was current just before.
  Ticket NewTicket(const std::function<void()>& alongside = {});
  // Runs action and returns true if ticket is still the newest; else does
  // nothing and returns false.
  bool IfCurrent(Ticket ticket, const std::function<void()>& action);

 private:
  mutable std::mutex valuesMutex_;
  Text currentHeader_;
  Text poemServiceHost_;

  std::mutex ticketMutex_;
  Ticket newestTicket_ = 0;
};

}  // namespace cangtou
