/*
 * Gathers the corpus into the builder's tables poem by poem. AddPoem turns each piece into GBK
 * codes and tallies its 平/仄 marks per character slot. It files each new 5- or 7-character line
 * once, under a two-byte-per-character key, and credits it to the first poem that brings a new
 * line. Shi poems whose pieces all index at one length go into the run tables. EndOfShi must be
 * called once the shi are in; after that no poem becomes a run poem. BuildRunLists then reads both
 * tables and files each run place under its character.
 */
#include "service/core/verse_lines.h"

#include "service/core/han.h"

namespace cangtou::poemsvc {
namespace {

// Any character other than 平 or 仄, such as a blank in the marks, counts as no mark.
Tone MarkOf(char32_t c) {
  return c == U'平' ? Tone::kLevel : c == U'仄' ? Tone::kOblique : Tone::kUnknown;
}

}  // namespace

// A repeat returns its first copy's offset; a new string is appended with a closing NUL at the
// blob's size before it, so after "ab" at offset 1 the next new string lands at 4.
std::uint32_t StringTable::Add(const std::string& s) {
  auto [it, fresh] = offsets_.emplace(s, 0);
  if (fresh) {
    it->second = static_cast<std::uint32_t>(blob_.size());
    blob_.insert(blob_.end(), s.begin(), s.end());
    blob_.push_back('\0');
  }
  return it->second;
}

VerseLines::VerseLines(const GbkTable& gbk) : gbk_(gbk), toneCounts_(format::kSlotCount) {
  lines_[0].length = 5;
  lines_[1].length = 7;
  for (auto& set : lines_) set.numberOf.reserve(1 << 20);
}

Result<void> VerseLines::AddPoems(const std::vector<PoemText>& poems, std::string_view dynasty,
                                  IndexStats& stats) {
  // Both credits are interned once per file, so all its poems share these offsets; the first
  // failing poem stops the file.
  const std::uint32_t fileDynasty = strings_.Add(std::string(dynasty));
  const std::uint32_t hanDynasty = strings_.Add("汉");
  for (const PoemText& poem : poems)
    if (auto added = AddPoem(poem, poem.hanDynasty ? hanDynasty : fileDynasty, stats); !added)
      return added;
  return {};
}

void VerseLines::EndOfShi() {
  // Lines numbered from here on come from the other collections, and clearing inShi_ keeps their
  // poems out of the run tables.
  for (auto& set : lines_) set.shiLines = set.size();
  inShi_ = false;
}

RunLists BuildRunLists(const std::array<LineSet, 2>& sets, const std::array<RunTable, 2>& runs) {
  RunLists out;
  out.starts.reserve(std::size_t{format::kRunListCount} * (format::kSlotCount + 1));
  out.listStart.push_back(0);
  for (const format::ListKey& key : format::kRunLists) {
    const int l = key.lineLength == 5 ? 0 : 1;
    const LineSet& set = sets[static_cast<std::size_t>(l)];
    const auto& places = runs[static_cast<std::size_t>(l)].lines;
    // A counting sort by character keeps each character's places ascending.
    std::vector<std::uint32_t> count(format::kSlotCount + 1, 0);
    for (std::uint32_t entry : places)
      ++count[static_cast<std::size_t>(
                  format::SlotOfGbk(set.CodeAt(entry & format::kLineMask, key.position))) +
              1];
    // After this prefix sum count[s] is where slot s begins: places whose characters fall in slots
    // 3, 1, 3 give count[1] = 0 and count[3] = 1, so the postings become 1, 0, 2.
    for (int s = 0; s < format::kSlotCount; ++s)
      count[static_cast<std::size_t>(s) + 1] += count[static_cast<std::size_t>(s)];
    out.starts.insert(out.starts.end(), count.begin(), count.end());
    const std::size_t base = out.postings.size();
    out.postings.resize(base + places.size());
    for (std::uint32_t p = 0; p < places.size(); ++p) {
      const int slot = format::SlotOfGbk(set.CodeAt(places[p] & format::kLineMask, key.position));
      // Postings hold places (indices into the run table's lines), not line numbers; the increment
      // moves the slot's write point on.
      out.postings[base + count[static_cast<std::size_t>(slot)]++] = p;
    }
    out.listStart.push_back(static_cast<std::uint32_t>(out.postings.size()));
  }
  return out;
}

std::vector<format::RunPoemRecord> RunTable::Records() const {
  std::vector<format::RunPoemRecord> out = poems;
  // The sentinel's first is the line count, so each poem's count is the next record's first minus
  // its own.
  out.push_back({0, static_cast<std::uint32_t>(lines.size())});
  return out;
}

void VerseLines::AddRunPoem(const std::vector<std::uint32_t>& lines, int length,
                            std::uint32_t poemId) {
  RunTable& table = runs_[length == 5 ? 0 : 1];
  const auto first = static_cast<std::uint32_t>(table.lines.size());
  table.poems.push_back({poemId, first});
  const auto count = static_cast<std::uint32_t>(lines.size());
  for (std::uint32_t k = 0; k < count; ++k)
    table.lines.push_back(format::RunEntry(lines[k], k, count - k));
}

Result<void> VerseLines::AddPoem(const PoemText& poem, std::uint32_t dynasty, IndexStats& stats) {
  std::uint32_t poemId = UINT32_MAX;  // recorded with its first new line
  // The poem's lines in order while it can still be a run poem.
  std::vector<std::uint32_t> runLines;
  // The first piece fixes the run length; a later piece of another length, or a dropped one, makes
  // the poem unrunnable.
  int runLength = poem.pieces.empty() ? 0 : static_cast<int>(poem.pieces[0].size());
  bool runnable = inShi_ && (runLength == 5 || runLength == 7);
  for (std::size_t q = 0; q < poem.pieces.size(); ++q) {
    const auto& piece = poem.pieces[q];
    Marks marks{};
    std::array<std::uint16_t, 7> codes{};
    bool allGbk = true;
    for (std::size_t i = 0; i < piece.size(); ++i) {
      const std::uint16_t g = gbk_.HanGbk(piece[i]);
      const Tone mark = poem.marks.empty() ? Tone::kUnknown : MarkOf(poem.marks[q][i]);
      // Marks are tallied for every GBK character of every piece, including pieces of other
      // lengths and those dropped below.
      if (g && mark != Tone::kUnknown)
        ++toneCounts_[static_cast<std::size_t>(format::SlotOfGbk(g))][mark == Tone::kLevel ? 0 : 1];
      allGbk = allGbk && g;
      if (i < codes.size()) {
        codes[i] = g;
        marks[i] = mark;
      }
    }
    runnable = runnable && static_cast<int>(piece.size()) == runLength;
    if (piece.size() != 5 && piece.size() != 7) continue;
    if (!allGbk) {
      ++stats.droppedNotGbk;
      runnable = false;
      continue;
    }
    if (HoldsComponent(piece)) {
      ++stats.droppedComponents;
      runnable = false;
      continue;
    }
    if (HoldsPlaceholder(piece)) {
      ++stats.droppedPlaceholders;
      runnable = false;
      continue;
    }
    LineSet& set = lines_[piece.size() == 5 ? 0 : 1];
    // The key is the line's GBK codes, high byte first, and becomes the line's text once it is
    // numbered.
    std::string key(piece.size() * 2, '\0');
    for (std::size_t i = 0; i < piece.size(); ++i) {
      key[2 * i] = static_cast<char>(codes[i] >> 8);
      key[2 * i + 1] = static_cast<char>(codes[i] & 0xFF);
    }
    auto [it, fresh] = set.numberOf.emplace(std::move(key), 0);
    if (!fresh) {
      // A line already filed keeps its first poem's number but still counts towards this poem's
      // run.
      if (runnable) runLines.push_back(it->second);
      continue;
    }
    if (set.size() >= format::kMaxLines) return Failure{"too many lines for the index"};
    if (poemId == UINT32_MAX) {
      poemId = static_cast<std::uint32_t>(poems_.size());
      poems_.push_back({strings_.Add(poem.author), strings_.Add(poem.title), dynasty});
    }
    // The new line's number is the set's size before it is added, so numbers run 0, 1, 2 in the
    // order found.
    it->second = set.size();
    set.poemOf.push_back(poemId);
    set.marks.push_back(marks);
    set.text.append(it->first);
    if (runnable) runLines.push_back(it->second);
  }
  // A poem every line of which an earlier poem already has is a copy: its
  // runs are that poem's.
  if (runnable && poemId != UINT32_MAX && runLines.size() >= 4 && runLines.size() % 2 == 0 &&
      runLines.size() == poem.pieces.size())
    AddRunPoem(runLines, runLength, poemId);
  return {};
}

}  // namespace cangtou::poemsvc
