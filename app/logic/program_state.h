// The program-wide values shared by the user-interface thread and the poem
// workers. The program keeps one instance for the whole life of the process:
// workers are never awaited and may outlive the window, so the instance (like
// the window services) must outlive every worker.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/logic/reading_table.h"
#include "app/logic/user_files.h"
#include "poem/poem_notes.h"
#include "text/types.h"

namespace cangtou {

// The poem of the newest press, once its worker has fetched it: what the
// context menu copies, saves and credits.
struct ShownPoem {
  Text name;                // as the worker read it
  Text header;              // the header it was typed under
  std::vector<Text> lines;  // every display line, at most kMostPoemLines
  PoemNotes notes;
};

// A runaway page cannot make a poem of thousands of pages.
inline constexpr std::size_t kMostPoemLines = 64;

// What a request to turn the poem's page comes to.
struct PageTurn {
  enum class Kind {
    kNone,   // nothing to turn to (one page, typing under way, the edge)
    kWhole,  // a page already typed: shown whole at once
    kTyped,  // the next page: the waiting worker types it
  };
  Kind kind = Kind::kNone;
  int page = 0;  // 0-based
};

class PoemHistory;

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

  // Paging a poem longer than four lines. Typing is under way from a press
  // until its worker has typed a page (PageTyped) or ended (TypingEnded);
  // while it is, no page turns. A worker that has typed a page and has more
  // waits in WaitForPageTurn until the person turns to the next page (true:
  // it types that page) or a newer press begins (false).
  bool Typing() const;
  int ShownPage() const;
  void PageTyped(Ticket ticket, int page);
  void TypingEnded(Ticket ticket);
  bool WaitForPageTurn(Ticket ticket);
  bool AwaitingPageTurn() const;  // a worker is waiting in WaitForPageTurn
  // Turns by delta pages (wrap: past the last page comes the first); show
  // runs under the lock for a kWhole turn, with the page to show, so a press
  // beginning meanwhile cannot be overwritten by it.
  PageTurn TurnPage(int delta, int pageCount, bool wrap,
                    const std::function<void(int page)>& show = {});
  // Makes poem the shown poem, whole and typed, as a press of its own (its
  // labels written by alongside under the same lock); the ticket it took.
  Ticket ShowWholePoem(ShownPoem poem, int pageCount, const std::function<void()>& alongside = {});

  // Kept only while ticket is the newest; true when kept.
  bool SetShownPoem(Ticket ticket, ShownPoem poem);
  std::optional<ShownPoem> CurrentPoem() const;

  // Whether 显示拼音 is ticked, and the reading table that serves it (loaded
  // on first use; null until then).
  bool PinyinShown() const;
  void SetPinyinShown(bool shown);
  std::shared_ptr<const ReadingTable> Readings() const;
  void SetReadings(std::shared_ptr<const ReadingTable> table);

  // What the person chose (静音, the poem's choices), and where it is kept
  // ("" keeps it for this run only).
  Settings CurrentSettings() const;
  void SetSettings(const Settings& settings);
  std::string SettingsFolder() const;
  void SetSettingsFolder(std::string folder);
  // The history poems are added to; null for none.
  std::shared_ptr<PoemHistory> History() const;
  void SetHistory(std::shared_ptr<PoemHistory> history);

 private:
  mutable std::mutex valuesMutex_;
  Text currentHeader_;
  Text poemServiceHost_;
  bool pinyinShown_ = false;
  std::shared_ptr<const ReadingTable> readings_;
  Settings settings_;
  std::string settingsFolder_;
  std::shared_ptr<PoemHistory> history_;

  mutable std::mutex ticketMutex_;  // also guards what belongs to the newest press
  Ticket newestTicket_ = 0;
  Ticket pressTicket_ = 0;  // the ticket BeginPress gave the press under way
  bool finishNow_ = false;
  std::optional<ShownPoem> shownPoem_;
  bool typing_ = false;
  int page_ = 0;
  int typedPages_ = 0;
  bool waitingForTurn_ = false;
  bool turnGiven_ = false;
  std::condition_variable turnChanged_;
};

}  // namespace cangtou
