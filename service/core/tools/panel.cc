/*
 * Builds the blind panel's poems and writes its two files. MakePanel either composes poems for
 * each theme, or gathers real quatrains and then one composed and one naive poem per count.
 * RealQuatrains, Naive and the final Shuffle all draw from one generator, so adding or reordering
 * a draw changes the whole panel for a seed. SheetText and KeyText both number poems by their
 * place in the vector, so both must be rendered from the same vector for sheet and key to agree.
 */
#include "service/core/tools/panel.h"

#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "service/core/compose.h"
#include "service/core/index_format.h"
#include "service/core/splitmix.h"
#include "service/core/tools/made_up_names.h"
#include "service/core/utf8.h"
#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

// A code passes when its lead byte is in A1..F7 and its trail byte in A1..FE. For example, 0xB0A1
// passes and 0x8140 fails.
bool IsGb2312(std::uint16_t g) {
  const int lead = g >> 8, trail = g & 0xFF;
  return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

std::u32string TextOf(const VerseIndex& index, int length, std::uint32_t line) {
  std::uint16_t buf[7];
  std::u32string text;
  for (std::uint16_t g : index.LineCodes(length, line, buf)) text += index.ToUnicode(g);
  return text;
}

// The credit takes the form author · dynasty《title》.
std::string Credit(std::string_view author, std::string_view dynasty, std::string_view title) {
  return std::string(author) + " · " + std::string(dynasty) + "《" + std::string(title) + "》";
}

PanelLine LineOf(const VerseIndex& index, int length, std::uint32_t line) {
  const auto a = index.AttributionOf(length, line);
  return {TextOf(index, length, line), Credit(a.author, a.dynasty, a.title)};
}

template <typename T>
void Shuffle(std::vector<T>& v, SplitMix64& rng) {
  // This is a Fisher–Yates shuffle: each step swaps the item at i-1 with a random position below
  // i, which may be itself.
  for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[rng.Below(i)]);
}

// Run poems of exactly four lines of GB2312 characters, `count` of them at
// random, no first line twice.
std::vector<PanelPoem> RealQuatrains(const VerseIndex& index, int length, int count,
                                     SplitMix64& rng) {
  std::vector<std::uint32_t> fours;
  for (std::uint32_t r = 0; r < index.RunPoemCount(length); ++r)
    if (index.RunPoemAt(length, r).count == 4) fours.push_back(r);
  // After the shuffle, taking the first count poems that pass gives a random choice among the
  // four-line run poems.
  Shuffle(fours, rng);
  std::vector<PanelPoem> out;
  std::set<std::uint32_t> firstLines;
  for (std::uint32_t r : fours) {
    if (static_cast<int>(out.size()) == count) break;
    const auto run = index.RunPoemAt(length, r);
    // The first line is recorded before the GB2312 check, so a poem rejected later still reserves
    // its first line.
    bool plain = firstLines.insert(index.RunLine(length, run.first)).second;
    for (std::uint32_t k = 0; k < 4 && plain; ++k) {
      std::uint16_t buf[7];
      for (std::uint16_t g : index.LineCodes(length, index.RunLine(length, run.first + k), buf))
        plain = plain && IsGb2312(g);
    }
    if (!plain) continue;
    PanelPoem poem{.source = PanelSource::kReal};
    for (std::uint32_t k = 0; k < 4; ++k)
      poem.lines.push_back(LineOf(index, length, index.RunLine(length, run.first + k)));
    out.push_back(std::move(poem));
  }
  // This can return fewer than count poems; MakePanel turns that into a failure.
  return out;
}

PanelPoem Ours(const VerseIndex& index, const std::u32string& name, std::u32string_view theme,
               int length, std::uint64_t seed) {
  const Poem poem = ComposePoem(index, {.name = name,
                                        .lineLength = length,
                                        .placement = Placement::kHead,
                                        .rhyme = RhymeScheme::kQuatrain,
                                        .seed = seed,
                                        .theme = std::u32string(theme)});
  // The array is indexed by the line's source value. Its empty first entry adds nothing to the
  // credit.
  static const char* kHow[] = {"", " [another form]", " [cut from a 7-character line]",
                               " [character put in]"};
  PanelPoem out{.source = PanelSource::kOurs, .name = name, .theme = std::u32string(theme)};
  for (const PoemLine& l : poem.lines) {
    std::string credit = Credit(l.author, l.dynasty, l.title) + kHow[static_cast<int>(l.source)];
    if (l.run >= 0) {
      const PoemRun& run = poem.runs[static_cast<std::size_t>(l.run)];
      credit += " [run: lines " + std::to_string(run.from) + "-" +
                std::to_string(run.from + run.count - 1) + " of its poem]";
    }
    out.lines.push_back({l.text, std::move(credit)});
  }
  return out;
}

// A random line with the character at its head, its other forms' when it
// has none; else a random line with the character put in. The lines past a
// short name's are random lines.
PanelPoem Naive(const VerseIndex& index, const std::u32string& name, int length, SplitMix64& rng) {
  PanelPoem out{.source = PanelSource::kNaive, .name = name};
  const auto filler = index.Filler(length);
  // Filler entries go through the same mask as posting entries before being used as line numbers.
  auto anyLine = [&] { return filler[rng.Below(filler.size())] & format::kLineMask; };
  // There is one line per name character, and at least four. For example, a two-character name
  // gets two chosen lines and two random ones.
  for (std::size_t i = 0; i < std::max<std::size_t>(4, name.size()); ++i) {
    if (i >= name.size()) {
      out.lines.push_back(LineOf(index, length, anyLine()));
      continue;
    }
    const CharForms forms = index.FormsOf(name[i]);
    std::span<const std::uint32_t> postings;
    // The primary form is tried first, then each variant; a zero code is skipped. The first form
    // with postings at the head wins.
    for (std::uint16_t g : {forms.primary, forms.variants[0], forms.variants[1], forms.variants[2]})
      if (g && postings.empty()) postings = index.Postings(length, 0, g);
    if (!postings.empty()) {
      out.lines.push_back(
          LineOf(index, length, postings[rng.Below(postings.size())] & format::kLineMask));
    } else {
      PanelLine line = LineOf(index, length, anyLine());
      // The random line's first character is overwritten with the name's character, and the credit
      // says so.
      line.text[0] = name[i];
      line.credit += " [character put in]";
      out.lines.push_back(std::move(line));
    }
  }
  return out;
}

}  // namespace

std::string_view SourceWord(PanelSource s) {
  switch (s) {
    case PanelSource::kReal:
      return "real";
    case PanelSource::kOurs:
      return "ours";
    case PanelSource::kNaive:
      return "naive";
  }
  // This is reached only for a value outside the three enumerators.
  return "";
}

Result<std::vector<PanelPoem>> MakePanel(const VerseIndex& index, const PanelOptions& o) {
  SplitMix64 rng{o.seed ^ 0x9E3779B97F4A7C15ull};
  std::vector<PanelPoem> poems;
  if (o.themes) {
    // There are count names per theme times six themes. k runs across all themes, so each poem
    // gets its own name and compose seed, o.seed*1000003 + k.
    const auto names = PanelNames(o.count * static_cast<int>(std::size(kPanelThemes)), o.seed + 1);
    std::size_t k = 0;
    for (std::u32string_view theme : kPanelThemes)
      for (int i = 0; i < o.count; ++i, ++k)
        poems.push_back(Ours(index, names[k], theme, o.lineLength, o.seed * 1000003 + k));
  } else {
    poems = RealQuatrains(index, o.lineLength, o.count, rng);
    // The real quatrains must all be found before anything is composed, or the panel fails.
    if (static_cast<int>(poems.size()) < o.count)
      return Failure{"the index holds " + std::to_string(poems.size()) + " quatrains of " +
                     std::to_string(o.lineLength) + " characters, fewer than " +
                     std::to_string(o.count)};
    const auto ours = PanelNames(o.count, o.seed + 1);
    // Seeds +1 and +2 give the composed and naive poems separate name lists.
    const auto naive = PanelNames(o.count, o.seed + 2);
    for (int i = 0; i < o.count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      poems.push_back(Ours(index, ours[k], U"", o.lineLength, o.seed * 1000003 + k));
      poems.push_back(Naive(index, naive[k], o.lineLength, rng));
    }
  }
  // The final shuffle mixes the sources, so sheet order does not reveal them.
  Shuffle(poems, rng);
  return poems;
}

std::string SheetText(const std::vector<PanelPoem>& poems, const PanelOptions& o) {
  std::string s;
  // The themes mode takes precedence over whole.
  if (o.themes) {
    s += "Each poem below was written on one of these six themes:\n";
    for (std::size_t t = 0; t < std::size(kPanelThemes); ++t)
      s += "  " + std::to_string(t + 1) + " " + ToUtf8(kPanelThemes[t]) + "\n";
    s += "Pick one theme for each poem. Ignore the first character of each line.\n"
         "Write one line per poem: its number and the theme (the word or its number),\n"
         "e.g. \"1 送别\".\n"
         "以下每首诗各写上列六个主题之一：请为每首选一个主题。各句首字不必理会。\n";
  } else if (o.whole) {
    s += "Some of these poems are acrostics: the first character of each line was fixed\n"
         "in advance (they spell a name), so a first character may be unusual. Read each\n"
         "poem WHOLE, first characters included, and rate it from 1 to 5: does it read as\n"
         "one good poem? One scene, mood or thought carried from line to line, lines that\n"
         "answer each other, and every line making sense as written, its first character\n"
         "included (5: a good, whole poem; 1: lines that do not belong together or do not\n"
         "make sense).\n"
         "Write one line per poem: its number and your rating, e.g. \"1 4\".\n"
         "请逐首评分（1-5）：部分为藏头诗，各句首字预先指定。请连同首字通读全诗：是否读来为"
         "一首好诗——一景一情贯穿，句句相应，每句（含首字）都讲得通？\n";
  } else {
    s += "Rate each poem from 1 to 5: does it read as ONE poem? One scene, mood or\n"
         "thought carried from line to line, lines that answer each other, an ending\n"
         "that closes it (5: wholly one poem; 1: lines that do not belong together).\n"
         "Ignore the first character of each line.\n"
         "Write one line per poem: its number and your rating, e.g. \"1 4\".\n"
         "请逐首评分（1-5）：读来是否为一首诗——一景、一情或一意贯穿各句，句句相应，"
         "结句收束？各句首字不必理会。\n";
  }
  for (std::size_t i = 0; i < poems.size(); ++i) {
    // Numbers start at 1 and follow vector order, matching KeyText's numbering.
    s += "\n" + std::to_string(i + 1) + "\n";
    for (const PanelLine& l : poems[i].lines) s += ToUtf8(l.text) + "\n";
  }
  return s;
}

std::string KeyText(const std::vector<PanelPoem>& poems) {
  std::string s = "# number, source, name, theme; then each line and its credit\n";
  for (std::size_t i = 0; i < poems.size(); ++i) {
    const PanelPoem& p = poems[i];
    s += std::to_string(i + 1) + "\t" + std::string(SourceWord(p.source)) + "\t" +
         (p.name.empty() ? "-" : ToUtf8(p.name)) + "\t" +
         (p.theme.empty() ? "-" : ToUtf8(p.theme)) + "\n";
    for (const PanelLine& l : p.lines) s += "\t" + ToUtf8(l.text) + "\t" + l.credit + "\n";
  }
  return s;
}

Result<void> WritePanel(const std::filesystem::path& dir, const std::vector<PanelPoem>& poems,
                        const PanelOptions& options) {
  std::error_code ec;
  // create_directories succeeds when the directory already exists, so only a real error stops
  // here.
  std::filesystem::create_directories(dir, ec);
  if (ec) return Failure{dir.string() + ": " + ec.message()};
  // Both texts are rendered before either file is opened.
  const std::pair<const char*, std::string> files[] = {{"sheet.txt", SheetText(poems, options)},
                                                       {"key.txt", KeyText(poems)}};
  for (const auto& [file, text] : files) {
    const auto path = dir / file;
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing flushes the stream, so checking afterwards catches a failed write as well as a
    // failed open.
    out.close();
    if (!out) return Failure{path.string() + ": cannot write"};
  }
  return {};
}

}  // namespace cangtou::poemsvc
