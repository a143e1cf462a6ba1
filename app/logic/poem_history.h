// 历史: the poems of this and earlier runs, newest first, kept in the
// person's data folder so each can be shown, copied or saved again.
//
// The file (history.txt) is UTF-8 text, one field per line:
//
//   cangtou-history 1
//   poem 2026-12-13 09:30
//   name 张三
//   header 姓名：张三【96分】
//   line 张灯结彩映楼台，<TAB>李白〔唐〕《静夜思》<TAB>12345
//   line 三五良宵月满怀。<TAB>
//   end
//
// after the first line, any number of records from "poem <time>" to "end",
// oldest first; a line's credit and the source poem's number may be empty.
// Blank lines between records are allowed; anything else makes the file
// damaged.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/logic/program_state.h"

namespace cangtou {

inline constexpr std::size_t kMostHistoryEntries = 100;

struct HistoryEntry {
  std::string time;  // "2026-12-13 09:30", local time
  ShownPoem poem;    // name, header, lines and their credits (no readings)
};

std::string FormatHistory(const std::vector<HistoryEntry>& oldestFirst);
// nullopt when the text is not such a file.
std::optional<std::vector<HistoryEntry>> ParseHistory(std::string_view utf8);

// The local time now as "2026-12-13 09:30".
std::string HistoryTimeNow();

// What loading found.
struct HistoryLoad {
  bool damaged = false;
  // Where a damaged file was set aside ("" when it could not be moved: it
  // then stays where it was and is not written over).
  std::string setAside;
};

// The history in memory and its file, safe to use from any thread.
class PoemHistory {
 public:
  explicit PoemHistory(std::string path) : path_(std::move(path)) {}

  // Reads the file (a missing one is an empty history). A damaged file is
  // renamed to <path>.damaged-<time> and the history starts empty; poems
  // added before the load stay, after those read.
  HistoryLoad Load();
  // Adds poem as the newest, keeps the newest kMostHistoryEntries and
  // rewrites the file (once loaded: before, Load writes it); false when it
  // was not written.
  bool Add(const ShownPoem& poem, const std::string& time);
  std::vector<HistoryEntry> NewestFirst() const;

 private:
  mutable std::mutex mutex_;
  const std::string path_;
  std::vector<HistoryEntry> entries_;  // oldest first
  bool loaded_ = false;                // until then the file is not written: it holds more
  bool writable_ = true;               // false over a damaged file left in place
};

}  // namespace cangtou
