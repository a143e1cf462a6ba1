// The program-wide values shared by the user-interface thread and the poem
// workers. The program keeps one instance for the whole life of the process:
// workers are never awaited and may outlive the window, so the instance (like
// the window services) must outlive every worker.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/logic/reading_table.h"
#include "poem/poem_notes.h"
#include "text/types.h"

namespace cangtou {

// The poem of the newest press, once its worker has fetched it: what the
// context menu copies, saves and credits.
struct ShownPoem {
  Text name;                // as the worker read it
  Text header;              // the header it was typed under
  std::vector<Text> lines;  // the display lines typed, at most four
  PoemNotes notes;
};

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
  // NewTicket for a press that begins: the shown poem and any request to
  // finish typing belong to the press before and are dropped.
  Ticket BeginPress(const std::function<void()>& alongside = {});
  // Runs action and returns true if ticket is still the newest; else does
  // nothing and returns false.
  bool IfCurrent(Ticket ticket, const std::function<void()>& action);

  // A click on the poem asks the press under way to show the rest at once;
  // FinishingNow is true for that press's tickets only, so an older worker
  // is never hurried into a newer press's labels.
  void FinishTypingNow();
  bool FinishingNow(Ticket ticket) const;

  // Kept only while ticket is the newest; true when kept.
  bool SetShownPoem(Ticket ticket, ShownPoem poem);
  std::optional<ShownPoem> CurrentPoem() const;

  // Whether 显示拼音 is ticked, and the reading table that serves it (loaded
  // on first use; null until then).
  bool PinyinShown() const;
  void SetPinyinShown(bool shown);
  std::shared_ptr<const ReadingTable> Readings() const;
  void SetReadings(std::shared_ptr<const ReadingTable> table);

 private:
  mutable std::mutex valuesMutex_;
  Text currentHeader_;
  Text poemServiceHost_;
  bool pinyinShown_ = false;
  std::shared_ptr<const ReadingTable> readings_;

  mutable std::mutex ticketMutex_;  // also guards what belongs to the newest press
  Ticket newestTicket_ = 0;
  Ticket pressTicket_ = 0;  // the ticket BeginPress gave the press under way
  bool finishNow_ = false;
  std::optional<ShownPoem> shownPoem_;
};

}  // namespace cangtou
