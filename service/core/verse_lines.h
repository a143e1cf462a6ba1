// The lines the index files, gathered poem by poem: every piece of exactly
// 5 or 7 Han characters in GBK, each distinct line once (credited to the
// first poem that has it), with its own 平/仄 marks; the poems' credits;
// and how often the marks read each character level or oblique.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "service/core/corpus_text.h"
#include "service/core/gbk_table.h"
#include "service/core/index_builder.h"
#include "service/core/index_format.h"
#include "service/core/result.h"
#include "service/core/rhyme.h"

namespace cangtou::poemsvc {

// A line's tones from its own 平/仄 marks (kUnknown where it has none).
using Marks = std::array<Tone, 7>;

// The lines of one length, in the order they were found.
struct LineSet {
  int length = 5;
  std::unordered_map<std::string, std::uint32_t> numberOf;  // GBK text -> line number
  std::vector<std::uint32_t> poemOf;
  std::vector<Marks> marks;
  std::string text;            // length * 2 bytes per line, GBK
  std::uint32_t shiLines = 0;  // lines numbered below this come from the shi

  [[nodiscard]] std::uint32_t size() const { return static_cast<std::uint32_t>(poemOf.size()); }
  [[nodiscard]] std::uint16_t CodeAt(std::uint32_t line, int k) const {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) +
                    std::size_t{line} * static_cast<std::size_t>(length) * 2 +
                    static_cast<std::size_t>(2 * k);
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
  }
};

// Whole shi poems of one line length, their lines in order (see
// format::kRunPoems5): what runs of consecutive real lines are taken from.
struct RunTable {
  std::vector<format::RunPoemRecord> poems;  // no sentinel; Sections() adds it
  std::vector<std::uint32_t> lines;

  // The poem records with their closing sentinel, as the index stores them.
  [[nodiscard]] std::vector<format::RunPoemRecord> Records() const;
};

// The run lists (format::kRunStarts) of both tables.
struct RunLists {
  std::vector<std::uint32_t> starts, postings, listStart;
};
[[nodiscard]] RunLists BuildRunLists(const std::array<LineSet, 2>& sets,
                                     const std::array<RunTable, 2>& runs);

// Author and title strings, each stored once; offset 0 is "".
class StringTable {
 public:
  StringTable() { blob_.push_back('\0'); }
  std::uint32_t Add(const std::string& s);
  [[nodiscard]] const std::vector<char>& blob() const { return blob_; }

 private:
  std::unordered_map<std::string, std::uint32_t> offsets_;
  std::vector<char> blob_;
};

class VerseLines {
 public:
  explicit VerseLines(const GbkTable& gbk);

  // A file's poems, credited to `dynasty` (or the Han, for a poem that says
  // so). Counts the lines dropped into stats; fails when the index's line
  // numbers run out.
  [[nodiscard]] Result<void> AddPoems(const std::vector<PoemText>& poems, std::string_view dynasty,
                                      IndexStats& stats);
  // Everything found so far came from the shi.
  void EndOfShi();

  [[nodiscard]] const std::array<LineSet, 2>& lines() const { return lines_; }  // 5, then 7
  [[nodiscard]] const std::array<RunTable, 2>& runs() const { return runs_; }   // 5, then 7
  [[nodiscard]] const std::vector<format::PoemRecord>& poems() const { return poems_; }
  [[nodiscard]] const StringTable& strings() const { return strings_; }
  // Per slot: how often the marks read the character level, and oblique.
  [[nodiscard]] const std::vector<std::array<std::uint32_t, 2>>& toneCounts() const {
    return toneCounts_;
  }

 private:
  [[nodiscard]] Result<void> AddPoem(const PoemText& poem, std::uint32_t dynasty,
                                     IndexStats& stats);

  const GbkTable& gbk_;
  // A poem of the shi whose every piece was indexed, all of one length, an
  // even count of at least four: its lines go into the run table.
  void AddRunPoem(const std::vector<std::uint32_t>& lines, int length, std::uint32_t poemId);

  std::array<LineSet, 2> lines_;
  std::array<RunTable, 2> runs_;
  bool inShi_ = true;
  std::vector<format::PoemRecord> poems_;
  StringTable strings_;
  std::vector<std::array<std::uint32_t, 2>> toneCounts_;
};

}  // namespace cangtou::poemsvc
