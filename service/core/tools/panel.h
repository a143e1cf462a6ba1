// A blind reader panel: poems of three sources on one unlabelled, shuffled
// sheet for a reader who is told nothing about where they came from, and a
// key kept apart. The judge of whether our poems read as one poem: a figure
// the composer optimises cannot be the evidence that it works.
//
// Sources: real quatrains of the corpus (run poems of exactly four lines, of
// GB2312 characters only), ours (the program's request on made-up names the
// quality tool never uses), and naive ones (a random real line with each
// name character at its head, no rhyme, no choice). With themes: ours only,
// the same number for each of six themes, the reader picking the theme.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "service/core/result.h"

namespace cangtou::poemsvc {

class VerseIndex;

enum class PanelSource { kReal, kOurs, kNaive };

// The word the key and the scoring script use: real, ours, naive.
[[nodiscard]] std::string_view SourceWord(PanelSource s);

inline constexpr std::u32string_view kPanelThemes[] = {U"春",   U"秋月", U"送别",
                                                       U"思乡", U"边塞", U"山水"};

struct PanelLine {
  std::u32string text;
  std::string credit;  // poet · dynasty《title》, then how the line came (run, put in ...)
};

struct PanelPoem {
  PanelSource source = PanelSource::kReal;
  std::u32string name;           // empty for a real quatrain
  std::u32string theme;          // the theme asked (themes panel only)
  std::vector<PanelLine> lines;  // four
};

struct PanelOptions {
  int count = 40;      // poems of each source (with themes: of each theme)
  int lineLength = 7;  // 5 or 7
  std::uint64_t seed = 1;
  bool themes = false;
  // The reader reads the first characters too, told that some poems are
  // acrostics on names: what a person given the poem reads. Without it the
  // first characters are left aside, as the readers were asked.
  bool whole = false;
};

// The panel's poems in sheet order (numbered from 1). Fails when the index
// holds fewer real quatrains of that length than asked.
[[nodiscard]] Result<std::vector<PanelPoem>> MakePanel(const VerseIndex& index,
                                                       const PanelOptions& options);

// What the reader gets: the question, then each poem's number and lines,
// nothing else (with themes, the six themes at the top).
[[nodiscard]] std::string SheetText(const std::vector<PanelPoem>& poems,
                                    const PanelOptions& options);

// Per number: the source, the name, the theme, and each line with its credit.
//   7<TAB>ours<TAB>柳逸<TAB>-
//   <TAB>逸兴...<TAB>李白 · 唐《...》 [run: lines 2-4 of its poem]
[[nodiscard]] std::string KeyText(const std::vector<PanelPoem>& poems);

// Writes dir/sheet.txt and dir/key.txt, making dir when missing.
[[nodiscard]] Result<void> WritePanel(const std::filesystem::path& dir,
                                      const std::vector<PanelPoem>& poems,
                                      const PanelOptions& options);

}  // namespace cangtou::poemsvc
