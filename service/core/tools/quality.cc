#include "service/core/tools/quality.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "service/core/compose.h"
#include "service/core/meaning.h"
#include "service/core/splitmix.h"
#include "service/core/tools/made_up_names.h"
#include "service/core/tools/neighbour_pmi.h"
#include "service/core/tools/run_joins.h"
#include "service/core/utf8.h"
#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

using Rng = SplitMix64;

// GB2312's second level (rows D8..F7): characters a name rarely holds, each
// after a common surname.
std::vector<std::u32string> RareNames(const VerseIndex& index, int count) {
  Rng rng{31415};
  std::vector<std::u32string> out;
  while (static_cast<int>(out.size()) < count) {
    const int row = 0xD8 + static_cast<int>(rng.Below(0xF7 - 0xD8 + 1));
    const int cell = 0xA1 + static_cast<int>(rng.Below(94));
    const char32_t c = index.ToUnicode(static_cast<std::uint16_t>(row << 8 | cell));
    if (!c) continue;
    out.push_back(std::u32string(1, kQualitySurnames[rng.Below(kQualitySurnames.size())]) + c);
  }
  return out;
}

// One-character names: the quality lists' characters, drawn by seed.
std::vector<std::u32string> SingleNames(int count) {
  Rng rng{1414};
  std::vector<std::u32string> out;
  const std::u32string pool = std::u32string(kQualitySurnames) + std::u32string(kQualityGiven);
  while (static_cast<int>(out.size()) < count)
    out.push_back(std::u32string(1, pool[rng.Below(pool.size())]));
  return out;
}

std::vector<std::u32string> NamesFromFile(const char* path) {
  std::ifstream in(path);
  std::vector<std::u32string> out;
  for (std::string line; std::getline(in, line);) {
    std::u32string name = FromUtf8Lenient(line);
    std::erase_if(name, [](char32_t c) { return c < 0x3400; });
    if (!name.empty()) out.push_back(name);
  }
  return out;
}

}  // namespace

bool InGb2312(const VerseIndex& index, char32_t c) {
  auto inBlock = [](std::uint16_t g) {
    const int lead = g >> 8, trail = g & 0xFF;
    return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
  };
  const std::uint16_t g = index.FormsOf(c).primary;
  if (index.ToUnicode(g) == c) return inBlock(g);
  // Filed under another form (乾 under 干, as the corpus simplifies it): the
  // character itself may still have a code of its own in GB2312.
  for (int lead = 0xA1; lead <= 0xF7; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail)
      if (index.ToUnicode(static_cast<std::uint16_t>(lead << 8 | trail)) == c) return true;
  return false;
}

namespace {

Tone ToneOfChar(const VerseIndex& index, char32_t c) {
  return index.ToneOf(index.FormsOf(c).primary);
}

// Two tones clash only when both are known and differ in the asked way.
bool Same(Tone a, Tone b) {
  return a == Tone::kUnknown || b == Tone::kUnknown || a == Tone::kEither || b == Tone::kEither ||
         a == b;
}
bool Opposite(Tone a, Tone b) {
  return a == Tone::kUnknown || b == Tone::kUnknown || a == Tone::kEither || b == Tone::kEither ||
         a != b;
}

// Regulated verse's even places: 2nd, 4th (and 6th) alternate in each line;
// the 2nd characters of lines 1-2 differ, 2-3 agree, 3-4 differ, and so on.
bool TonePatternHolds(const VerseIndex& index, const std::vector<std::u32string>& lines) {
  for (const auto& l : lines) {
    for (std::size_t k = 1; k + 2 < l.size(); k += 2)
      if (!Opposite(ToneOfChar(index, l[k]), ToneOfChar(index, l[k + 2]))) return false;
  }
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const Tone a = ToneOfChar(index, lines[i][1]), b = ToneOfChar(index, lines[i + 1][1]);
    if (i % 2 == 0 ? !Opposite(a, b) : !Same(a, b)) return false;
  }
  return true;
}

// The class most of the rhyming ends (lines 1, 2, 4, 6 ...) share, read off
// the text alone so that poems from any source are measured alike.
int PoemRhyme(const VerseIndex& index, const std::vector<std::u32string>& lines) {
  int count[kRhymeClassCount + 1] = {};
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (i == 0 || i % 2 == 1) ++count[index.RhymeOf(index.FormsOf(lines[i].back()).primary)];
  return static_cast<int>(std::max_element(count + 1, count + kRhymeClassCount + 1) - count);
}

// Runs, by the name's length (1, 2, 3, 4 for four or more), read from the
// index's run tables (run_joins.h), not from the composer's marks.
struct RunTally {
  int poems = 0, withRun = 0, joins = 0, realJoins = 0;
  int stretch = 0;  // two-character names: lines 2-4 stand in order in one poem
};

struct Tally {
  int poems = 0, wellFormed = 0, toneHolds = 0, outsideGb2312 = 0, rhymeRepeats = 0, echoes = 0;
  int rhymeSlots = 0, rhymed = 0, nameLines = 0, verbatim = 0, adapted = 0;
  int firstOblique = 0;  // line 1 leaves the rhyme, ending oblique (首句仄收)
  std::vector<double> micros;
  std::vector<double> coherence;
  std::map<int, RunTally> runs;
  // Held-out coherence (neighbour_pmi.h): per poem the mean over its joins;
  // and per join, apart for the fitted and the real ones.
  std::vector<double> fittedJoins, realJoins;
  // The composer's own marks (PoemLine::run), checked against the index.
  int claimedJoins = 0, claimedConfirmed = 0;
};

// What a poem is measured with besides its text: the name's place in a line,
// where lines stand in the index's run poems, and the held-out model (null:
// not measured).
struct Ruler {
  const VerseIndex& index;
  const RunFinder& finder;
  int position = 0;
  const HeldOutModel* model = nullptr;
};

// Characters two lines share beyond the name's.
int Shared(const std::u32string& a, const std::u32string& b, const std::u32string& name) {
  std::set<char32_t> sa(a.begin(), a.end()), common;
  for (char32_t c : b)
    if (sa.contains(c) && name.find(c) == std::u32string::npos) common.insert(c);
  return static_cast<int>(common.size());
}

void Report(const char* label, int length, Tally& t, double repetitive);

// Which joins stand in one real poem, and how the held-out model hears them.
void MeasureJoins(const Ruler& r, const std::u32string& name, int length,
                  const std::vector<std::u32string>& lines, Tally& t) {
  RunTally& rt = t.runs[static_cast<int>(std::min<std::size_t>(name.size(), 4))];
  ++rt.poems;
  bool any = false;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const auto heldBy = r.finder.PoemsHolding(length, std::span(lines).subspan(i, 2));
    const bool real = !heldBy.empty();
    ++rt.joins;
    rt.realJoins += real;
    any |= real;
    if (r.model)
      (real ? t.realJoins : t.fittedJoins)
          .push_back(HeldOutScore(*r.model, r.finder.FiledCodes(lines[i]),
                                  r.finder.FiledCodes(lines[i + 1]), r.position, heldBy));
  }
  rt.withRun += any;
  if (name.size() == 2 && lines.size() >= 4)
    rt.stretch += r.finder.StandInOrder(length, std::span(lines).subspan(1, 3));
}

// What a reader sees in the text alone.
void MeasureText(const Ruler& r, const std::u32string& name, int length,
                 const std::vector<std::u32string>& lines, Tally& t) {
  const VerseIndex& index = r.index;
  const std::size_t at = static_cast<std::size_t>(r.position);
  ++t.poems;
  bool formed = lines.size() == std::max<std::size_t>(4, name.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    formed = formed && lines[i].size() == static_cast<std::size_t>(length) &&
             (i >= name.size() || lines[i][at] == name[i]);
  t.wellFormed += formed;
  if (!formed) return;
  t.toneHolds += TonePatternHolds(index, lines);
  bool odd = false;
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (std::size_t k = 0; k < lines[i].size(); ++k)
      if (!(i < name.size() && k == at) && !InGb2312(index, lines[i][k])) odd = true;
  t.outsideGb2312 += odd;
  const int cls = PoemRhyme(index, lines);
  std::set<char32_t> ends;
  bool repeat = false, echo = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 0 || i % 2 == 1) {
      const std::uint16_t end = index.FormsOf(lines[i].back()).primary;
      ++t.rhymeSlots;
      const Tone tone = index.ToneOf(end);
      const bool rhymed =
          index.RhymeOf(end) == cls && (tone == Tone::kLevel || tone == Tone::kEither);
      t.rhymed += rhymed;
      t.firstOblique += i == 0 && !rhymed && tone == Tone::kOblique;
      repeat |= !ends.insert(lines[i].back()).second;
    }
    for (std::size_t j = 0; j < i; ++j) echo |= Shared(lines[i], lines[j], name) >= 3;
  }
  t.rhymeRepeats += repeat;
  t.echoes += echo;
  t.coherence.push_back(PoemCoherence(index, lines, name));
  MeasureJoins(r, name, length, lines, t);
}

void Measure(const Ruler& r, const std::u32string& name, int length, const Poem& poem, Tally& t) {
  std::vector<std::u32string> lines;
  for (std::size_t i = 0; i < poem.lines.size(); ++i) {
    lines.push_back(poem.lines[i].text);
    if (i < name.size()) {
      ++t.nameLines;
      t.verbatim += poem.lines[i].source == LineSource::kVerbatim;
      t.adapted += poem.lines[i].source == LineSource::kAdapted;
    }
  }
  MeasureText(r, name, length, lines, t);
  for (std::size_t i = 0; i + 1 < poem.lines.size(); ++i) {
    if (poem.lines[i].run < 0 || poem.lines[i].run != poem.lines[i + 1].run) continue;
    ++t.claimedJoins;
    t.claimedConfirmed += r.finder.StandInOrder(length, std::span(lines).subspan(i, 2));
  }
}

// Poems written by --print (of this or an earlier composer), measured again.
int Score(const VerseIndex& index, const char* path) {
  std::ifstream in(path);
  const RunFinder finder(index);
  std::map<int, Tally> byLength;
  for (std::string row; std::getline(in, row);) {
    const auto tab = row.find('\t');
    if (tab == std::string::npos || row.size() < 3) continue;
    const int length = row[0] - '0';
    const std::u32string name = FromUtf8Lenient(row.substr(2, tab - 2));
    std::vector<std::u32string> lines;
    std::u32string cur;
    for (char32_t c : FromUtf8Lenient(row.substr(tab + 1))) {
      if (c == U' ') {
        if (!cur.empty()) lines.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) lines.push_back(cur);
    MeasureText({.index = index, .finder = finder}, name, length, lines, byLength[length]);
  }
  for (auto& [length, t] : byLength) Report(path, length, t, 0);
  return 0;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// How often one character gets the same line: for characters with three or
// more lines with it in place, the share whose commonest line came in more
// than half of 20 asks (seeds 1..20).
double Repetitive(const VerseIndex& index, const std::vector<std::u32string>& names, int length,
                  Placement placement, int position) {
  int tried = 0, stuck = 0;
  for (const auto& name : names) {
    if (tried >= 200) break;
    const char32_t c = name.back();
    if (index.Postings(length, position, index.FormsOf(c).primary).size() < 3) continue;
    ++tried;
    std::map<std::u32string, int> seen;
    int most = 0;
    for (std::uint64_t ask = 1; ask <= 20; ++ask) {
      const Poem p = ComposePoem(index, {.name = std::u32string(1, c),
                                         .lineLength = length,
                                         .placement = placement,
                                         .seed = ask});
      most = std::max(most, ++seen[p.lines[0].text]);
    }
    stuck += most > 10;
  }
  return tried ? static_cast<double>(stuck) / tried : 0;
}

// How often a surname opens with the same line: among names of surnames
// with five or more names in the list, the share whose first line an
// earlier name of the same surname already got. Counts those names in
// `counted`; one-character names have no surname apart.
double SameSurnameOpenings(const std::vector<std::u32string>& names,
                           const std::vector<std::u32string>& firstLines, int& counted) {
  auto surname = [](const std::u32string& name) {
    for (std::u32string_view compound : kQualityCompoundSurnames)
      if (name.size() > 2 && name.starts_with(compound)) return name.substr(0, 2);
    return name.substr(0, 1);
  };
  std::map<std::u32string, int> perSurname;
  for (const auto& name : names)
    if (name.size() > 1) ++perSurname[surname(name)];
  std::map<std::u32string, std::set<std::u32string>> opened;
  int again = 0;
  counted = 0;
  for (std::size_t i = 0; i < names.size() && i < firstLines.size(); ++i) {
    if (names[i].size() < 2 || perSurname[surname(names[i])] < 5) continue;
    ++counted;
    again += !opened[surname(names[i])].insert(firstLines[i]).second;
  }
  return counted ? static_cast<double>(again) / counted : 0;
}

// The yardsticks for coherence: the first four lines of real poems of that
// length, and four lines drawn at random from the whole index.
std::pair<double, double> CoherenceYardsticks(const VerseIndex& index, int length) {
  std::vector<double> real, random;
  Rng rng{2718};
  const std::uint32_t lines = index.lineCount(length);
  auto text = [&](std::uint32_t line) {
    std::uint16_t buf[7];
    std::u32string t;
    for (std::uint16_t g : index.LineCodes(length, line, buf)) t += index.ToUnicode(g);
    return t;
  };
  for (int k = 0; k < 2000 && lines > 4; ++k) {
    // Lines are numbered in corpus order: a line and the next three of the
    // same poem are a real quatrain's opening (when the poem starts there).
    const std::uint32_t start = static_cast<std::uint32_t>(rng.Below(lines - 4));
    const auto poem = index.PoemOf(length, start);
    if (start > 0 && index.PoemOf(length, start - 1) == poem) continue;
    if (index.PoemOf(length, start + 3) != poem) continue;
    real.push_back(PoemCoherence(
        index, {text(start), text(start + 1), text(start + 2), text(start + 3)}, U""));
    std::vector<std::u32string> four;
    for (int j = 0; j < 4; ++j) four.push_back(text(static_cast<std::uint32_t>(rng.Below(lines))));
    random.push_back(PoemCoherence(index, four, U""));
  }
  return {Percentile(real, 0.5), Percentile(random, 0.5)};
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// The held-out model's yardsticks, the name's place left out: the joins of
// real quatrains (run poems of exactly four lines, each scored by the half
// that does not hold it), and of two lines drawn at random from the run
// poems (scored by both halves).
std::pair<double, double> HeldOutYardsticks(const VerseIndex& index, const HeldOutModel& model,
                                            int length, int position) {
  std::vector<std::uint32_t> quatrains;
  for (std::uint32_t r = 0; r < index.RunPoemCount(length); ++r)
    if (index.RunPoemAt(length, r).count == 4) quatrains.push_back(r);
  Rng rng{1618};
  for (std::size_t i = quatrains.size(); i > 1; --i)
    std::swap(quatrains[i - 1], quatrains[rng.Below(i)]);
  quatrains.resize(std::min<std::size_t>(quatrains.size(), 3000));
  const std::uint32_t n = index.RunPoemCount(length);
  const auto last = index.RunPoemAt(length, n ? n - 1 : 0);
  const std::uint32_t places = last.first + last.count;
  auto codes = [&](std::uint32_t place) {
    std::uint16_t buf[7];
    const auto c = index.LineCodes(length, index.RunLine(length, place), buf);
    return std::vector<std::uint16_t>(c.begin(), c.end());
  };
  std::vector<double> real, random;
  for (std::uint32_t r : quatrains) {
    const auto poem = index.RunPoemAt(length, r);
    for (std::uint32_t k = 0; k + 1 < 4; ++k)
      real.push_back(HeldOutScore(model, codes(poem.first + k), codes(poem.first + k + 1), position,
                                  std::span(&r, 1)));
    for (int k = 0; k < 3 && places; ++k)
      random.push_back(HeldOutScore(model, codes(static_cast<std::uint32_t>(rng.Below(places))),
                                    codes(static_cast<std::uint32_t>(rng.Below(places))), position,
                                    {}));
  }
  return {Mean(real), Mean(random)};
}

void Report(const char* label, int length, Tally& t, double repetitive) {
  auto share = [](int a, int b) { return b ? static_cast<double>(a) / b : 0.0; };
  std::printf(
      "%-7s %d  format %.3f  rhyme %.3f (first oblique %.3f)  tones %.3f  coherence %.3f  "
      "non-GB2312 %.3f  "
      "rhyme-repeat %.3f  echo %.3f  verbatim %.3f  adapted %.3f  same-line %.3f  "
      "compose %.1f/%.1f us\n",
      label, length, share(t.wellFormed, t.poems), share(t.rhymed, t.rhymeSlots),
      share(t.firstOblique, t.wellFormed), share(t.toneHolds, t.wellFormed),
      Percentile(t.coherence, 0.5), share(t.outsideGb2312, t.wellFormed),
      share(t.rhymeRepeats, t.wellFormed), share(t.echoes, t.wellFormed),
      share(t.verbatim, t.nameLines), share(t.adapted, t.nameLines), repetitive,
      Percentile(t.micros, 0.5), Percentile(t.micros, 0.99));
  std::printf("%-7s %d  runs by name length (poems with a join of one real poem; real joins):",
              label, length);
  RunTally total;
  for (const auto& [size, r] : t.runs) {
    total.poems += r.poems;
    total.withRun += r.withRun;
    total.joins += r.joins;
    total.realJoins += r.realJoins;
  }
  std::printf("  all: %.3f %.3f (%d)", share(total.withRun, total.poems),
              share(total.realJoins, total.joins), total.poems);
  for (const auto& [size, r] : t.runs) {
    std::printf("  %d%s: %.3f %.3f (%d)", size, size == 4 ? "+" : "", share(r.withRun, r.poems),
                share(r.realJoins, r.joins), r.poems);
    if (size == 2) std::printf(" lines 2-4 of one poem %.3f", share(r.stretch, r.poems));
  }
  std::printf("  (composer's marks: %d joins, %d of them found in the index)\n", t.claimedJoins,
              t.claimedConfirmed);
  if (t.fittedJoins.empty() && t.realJoins.empty()) return;
  std::vector<double> all = t.fittedJoins;
  all.insert(all.end(), t.realJoins.begin(), t.realJoins.end());
  std::printf("%-7s %d  held-out coherence %.3f (fitted joins %.3f, real joins %.3f)\n", label,
              length, Mean(all), Mean(t.fittedJoins), Mean(t.realJoins));
}

}  // namespace

int RunQuality(int argc, char** argv) {
  auto index = VerseIndex::Open(argv[2]);
  if (!index) {
    std::fprintf(stderr, "cangtou-index: %s\n", index.error().c_str());
    return 1;
  }
  int count = 2000;
  for (int i = 3; i + 1 < argc; i += 2)
    if (std::string_view(argv[i]) == "--score") return Score(*index, argv[i + 1]);
  const char* namesFile = nullptr;
  const char* printTo = nullptr;
  std::u32string theme;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string_view a = argv[i];
    if (a == "--count")
      count = std::stoi(argv[i + 1]);
    else if (a == "--names")
      namesFile = argv[i + 1];
    else if (a == "--print")
      printTo = argv[i + 1];
    else if (a == "--theme")
      theme = FromUtf8Lenient(argv[i + 1]);
  }
  struct Set {
    const char* label;
    std::vector<std::u32string> names;
  };
  std::vector<Set> sets;
  if (namesFile) {
    sets.push_back({"names", NamesFromFile(namesFile)});
  } else {
    sets.push_back({"common", QualityNames(count)});
    sets.push_back({"rare", RareNames(*index, count / 4)});
    sets.push_back({"single", SingleNames(count / 4)});
  }
  FILE* print = printTo ? std::fopen(printTo, "w") : nullptr;
  const RunFinder finder(*index);
  struct Place {
    Placement placement;
    const char* name;
  };
  const Place places[] = {
      {Placement::kHead, "head"}, {Placement::kTail, "tail"}, {Placement::kMiddle, "middle"}};
  for (int length : {7, 5}) {
    const auto [real, random] = CoherenceYardsticks(*index, length);
    std::printf("coherence of %d-character lines: real quatrains %.3f, random lines %.3f\n", length,
                real, random);
    const HeldOutModel model = CountHeldOut(*index, length);
    for (const Place& place : places) {
      const int position = place.placement == Placement::kHead   ? 0
                           : place.placement == Placement::kTail ? length - 1
                                                                 : length / 2;
      const auto [realHeld, randomHeld] = HeldOutYardsticks(*index, model, length, position);
      std::printf(
          "held-out coherence of %d-character lines, %s (mean positive PMI of character pairs "
          "across neighbouring lines, counted on one half of the run poems and scored on the "
          "other, the name's place left out): real quatrains %.3f, random line pairs %.3f\n",
          length, place.name, realHeld, randomHeld);
      for (auto& set : sets) {
        Tally t;
        std::vector<std::u32string> firstLines;
        std::uint64_t seed = 1;
        for (const auto& name : set.names) {
          const PoemRequest req{.name = name,
                                .lineLength = length,
                                .placement = place.placement,
                                .rhyme = RhymeScheme::kQuatrain,
                                .seed = seed++,
                                .theme = theme};
          const auto t0 = std::chrono::steady_clock::now();
          const Poem poem = ComposePoem(*index, req);
          t.micros.push_back(
              std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                  .count());
          Measure({.index = *index, .finder = finder, .position = position, .model = &model}, name,
                  length, poem, t);
          firstLines.push_back(poem.lines.front().text);
          if (print && place.placement == Placement::kHead) {
            std::fprintf(print, "%d %s\t", length, ToUtf8(name).c_str());
            for (const auto& l : poem.lines) std::fprintf(print, "%s ", ToUtf8(l.text).c_str());
            std::fputc('\n', print);
          }
        }
        const std::string label = place.placement == Placement::kHead
                                      ? std::string(set.label)
                                      : std::string(set.label) + "/" + place.name;
        Report(label.c_str(), length, t,
               Repetitive(*index, set.names, length, place.placement, position));
        int counted = 0;
        const double same = SameSurnameOpenings(set.names, firstLines, counted);
        if (counted)
          std::printf(
              "%-7s %d  first line an earlier name of the surname got %.3f (%d names of "
              "surnames with 5+)\n",
              label.c_str(), length, same, counted);
      }
    }
  }
  if (print) std::fclose(print);
  return 0;
}

}  // namespace cangtou::poemsvc
