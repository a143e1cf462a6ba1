/*
 * Writes history entries as line-based UTF-8 text and parses that text back; PoemHistory keeps the
 * entries in memory behind one mutex. Until Load runs, Add only collects entries, and Load then
 * puts them after those it read. After loading, each Add rewrites the whole file from memory. A
 * file that cannot be parsed is renamed aside, and if that rename fails the file is not written
 * again.
 */
#include "app/logic/poem_history.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/logic/user_files.h"
#include "text/codec.h"

namespace cangtou {
namespace {

constexpr std::string_view kFirstLine = "cangtou-history 1";
constexpr std::size_t kMostFileBytes = 16 << 20;

// A field holds no line break or tab of its own.
std::string Field(const Text& gbk) {
  // Newlines and tabs separate lines and fields in the file, so one inside a name or a line would
  // split the record when it is parsed back.
  std::string s = GbkToUtf8String(gbk);
  for (char& c : s)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return s;
}

// There is always at least one part, and a trailing separator gives an empty last part: "x\t"
// split on tab gives {"x", ""}, the two fields of a line without a credit.
std::vector<std::string_view> Split(std::string_view s, char by) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = s.find(by);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

std::optional<long long> Number(std::string_view s) {
  if (s.empty()) return 0;
  // At most eighteen digits stay below 10^18, so n * 10 + digit never overflows long long.
  if (s.size() > 18) return std::nullopt;
  long long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::string FormatHistory(const std::vector<HistoryEntry>& oldestFirst) {
  std::string out(kFirstLine);
  out += "\n";
  for (const HistoryEntry& entry : oldestFirst) {
    const ShownPoem& poem = entry.poem;
    out += "poem " + entry.time + "\nname " + Field(poem.name) + "\nheader " + Field(poem.header) +
           "\n";
    for (std::size_t i = 0; i < poem.lines.size(); ++i) {
      out += "line " + Field(poem.lines[i]) + "\t";
      const auto& credit = i < poem.notes.credits.size() ? poem.notes.credits[i] : std::nullopt;
      if (credit) {
        out += Field(CreditText(*credit));
        if (credit->poem > 0) out += "\t" + std::to_string(credit->poem);
      }
      out += "\n";
    }
    out += "end\n";
  }
  return out;
}

std::optional<std::vector<HistoryEntry>> ParseHistory(std::string_view utf8) {
  std::vector<std::string_view> lines = Split(utf8, '\n');
  // The final newline leaves an empty last part, which is dropped here; carriage returns are then
  // stripped so that CRLF files parse too.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (auto& line : lines)
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (lines.empty() || lines[0] != kFirstLine) return std::nullopt;
  std::vector<HistoryEntry> entries;
  std::optional<HistoryEntry> open;
  int expect = 0;  // 0 poem, 1 name, 2 header, 3 lines or end
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t space = line.find(' ');
    const std::string_view key = line.substr(0, space);
    const std::string_view value =
        space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (expect == 0) {
      // Blank lines are skipped only between records; inside a record a blank line fails the key
      // check.
      if (line.empty()) continue;
      if (key != "poem" || value.empty()) return std::nullopt;
      open = HistoryEntry{.time = std::string(value), .poem = {}};
      expect = 1;
    } else if (expect == 1) {
      if (key != "name") return std::nullopt;
      open->poem.name = Utf8ToGbk(value);
      expect = 2;
    } else if (expect == 2) {
      if (key != "header") return std::nullopt;
      open->poem.header = Utf8ToGbk(value);
      expect = 3;
    } else if (line == "end") {
      entries.push_back(std::move(*open));
      open.reset();
      expect = 0;
    } else {
      // A line needs the space after its key even when its text is empty, and its value splits on
      // tabs, which Field removed from the text itself.
      if (key != "line" || space == std::string_view::npos) return std::nullopt;
      const std::vector<std::string_view> fields = Split(value, '\t');
      if (fields.size() < 2 || fields.size() > 3) return std::nullopt;
      std::optional<LineCredit> credit = ParseCreditText(fields[1]);
      if (fields.size() == 3) {
        const auto number = Number(fields[2]);
        if (!number) return std::nullopt;
        // The number is kept only when the credit text parsed; otherwise it is still checked for
        // digits and then dropped.
        if (credit) credit->poem = *number;
      }
      open->poem.lines.push_back(Utf8ToGbk(fields[0]));
      open->poem.notes.credits.push_back(credit);
    }
  }
  if (expect != 0) return std::nullopt;  // the last record never ended
  return entries;
}

std::string HistoryTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

HistoryLoad PoemHistory::Load() {
  // The file is read before the lock is taken, so an Add on another thread does not wait for the
  // read.
  const std::optional<std::string> file = ReadUserFile(path_, kMostFileBytes);
  std::lock_guard lock(mutex_);
  loaded_ = true;
  std::error_code error;
  // Poems added before the load are written now, after those read.
  const auto writeAdded = [&] {
    if (!entries_.empty()) ReplaceFile(path_, FormatHistory(entries_));
  };
  if (!file) {
    // Missing is an empty history; present but unreadable (or too large) is damaged.
    if (!std::filesystem::exists(path_, error)) {
      writeAdded();
      return {};
    }
  }
  std::optional<std::vector<HistoryEntry>> read;
  if (file) read = ParseHistory(*file);
  if (read) {
    const bool added = !entries_.empty();
    // Entries added in memory before the load are newer than any that were read, so they go after
    // them; trimming from the front then keeps the newest 100.
    read->insert(read->end(), entries_.begin(), entries_.end());
    entries_ = std::move(*read);
    if (entries_.size() > kMostHistoryEntries)
      entries_.erase(entries_.begin(),
                     entries_.end() - static_cast<std::ptrdiff_t>(kMostHistoryEntries));
    // The file is rewritten only when memory added something, so a plain load leaves it untouched.
    if (added) ReplaceFile(path_, FormatHistory(entries_));
    return {};
  }
  std::string stamp = HistoryTimeNow();
  // The stamp's spaces and colons become dashes, so the name after .damaged- holds only digits and
  // dashes.
  for (char& c : stamp)
    if (c == ' ' || c == ':') c = '-';
  const std::string aside = path_ + ".damaged-" + stamp;
  std::filesystem::rename(path_, aside, error);
  if (error) {
    writable_ = false;  // never write over what could not be moved
    return {.damaged = true, .setAside = {}};
  }
  writeAdded();
  return {.damaged = true, .setAside = aside};
}

bool PoemHistory::Add(const ShownPoem& poem, const std::string& time) {
  std::lock_guard lock(mutex_);
  HistoryEntry entry{.time = time, .poem = poem};
  // Readings and runs are dropped because the file does not hold them, so memory matches what a
  // later Load would read.
  entry.poem.notes.readings.clear();
  entry.poem.notes.runs.clear();
  entries_.push_back(std::move(entry));
  // Each Add appends a single entry, so erasing only the oldest keeps the size at most
  // kMostHistoryEntries.
  if (entries_.size() > kMostHistoryEntries) entries_.erase(entries_.begin());
  if (!loaded_ || !writable_ || path_.empty()) return false;
  return ReplaceFile(path_, FormatHistory(entries_));
}

std::vector<HistoryEntry> PoemHistory::NewestFirst() const {
  std::lock_guard lock(mutex_);
  return {entries_.rbegin(), entries_.rend()};
}

}  // namespace cangtou
