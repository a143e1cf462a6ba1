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
#include "service/core/utf8.h"
#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

// Names are made here from common surnames and given-name characters, with
// their own seed, so the figures never come from names the tests use.
constexpr std::u32string_view kSurnames =
    U"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程"
    U"苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵"
    U"万钱严覃武戴莫孔向汤";
constexpr std::u32string_view kCompoundSurnames[] = {U"欧阳", U"司马", U"诸葛", U"上官",
                                                     U"东方", U"慕容", U"皇甫", U"令狐"};
constexpr std::u32string_view kGiven =
    U"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏辉建国文斌宇浩凯健俊帆帅旭宁"
    U"亮飞彬鑫博子晨欣怡佳琪雨婷雪慧梦思涵悦颖瑶露倩琳晶莉燕蓉丹晓海波志刚春梅晴云峰林森磊宏"
    U"伦嘉诚毅坤晖清远德荣家振成立新世天永安泽轩然一浩宸睿瑞祥福寿康乐心和美艺婉婷萱馨语诗可";

using Rng = SplitMix64;

std::vector<std::u32string> CommonNames(int count) {
  Rng rng{20261212};
  std::vector<std::u32string> out;
  while (static_cast<int>(out.size()) < count) {
    std::u32string name;
    const std::size_t shape = rng.Below(10);
    if (shape == 0)
      name = kCompoundSurnames[rng.Below(std::size(kCompoundSurnames))];
    else
      name = kSurnames[rng.Below(kSurnames.size())];
    const std::size_t given = shape == 0 ? 2 : shape < 4 ? 1 : 2;
    for (std::size_t k = 0; k < given; ++k) name += kGiven[rng.Below(kGiven.size())];
    out.push_back(name);
  }
  return out;
}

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
    out.push_back(std::u32string(1, kSurnames[rng.Below(kSurnames.size())]) + c);
  }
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

bool InGb2312(const VerseIndex& index, char32_t c) {
  const std::uint16_t g = index.FormsOf(c).primary;
  if (index.ToUnicode(g) != c) return false;
  const int lead = g >> 8, trail = g & 0xFF;
  return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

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

struct Tally {
  int poems = 0, wellFormed = 0, toneHolds = 0, outsideGb2312 = 0, rhymeRepeats = 0, echoes = 0;
  int rhymeSlots = 0, rhymed = 0, nameLines = 0, verbatim = 0, adapted = 0;
  int firstOblique = 0;  // line 1 leaves the rhyme, ending oblique (首句仄收)
  std::vector<double> micros;
  std::vector<double> coherence;
};

// Characters two lines share beyond the name's.
int Shared(const std::u32string& a, const std::u32string& b, const std::u32string& name) {
  std::set<char32_t> sa(a.begin(), a.end()), common;
  for (char32_t c : b)
    if (sa.contains(c) && name.find(c) == std::u32string::npos) common.insert(c);
  return static_cast<int>(common.size());
}

void Report(const char* label, int length, Tally& t, double repetitive);

// What a reader sees in the text alone.
void MeasureText(const VerseIndex& index, const std::u32string& name, int length,
                 const std::vector<std::u32string>& lines, Tally& t) {
  ++t.poems;
  bool formed = lines.size() == std::max<std::size_t>(4, name.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    formed = formed && lines[i].size() == static_cast<std::size_t>(length) &&
             (i >= name.size() || lines[i][0] == name[i]);
  t.wellFormed += formed;
  if (!formed) return;
  t.toneHolds += TonePatternHolds(index, lines);
  bool odd = false;
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (std::size_t k = 0; k < lines[i].size(); ++k)
      if (!(i < name.size() && k == 0) && !InGb2312(index, lines[i][k])) odd = true;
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
}

void Measure(const VerseIndex& index, const std::u32string& name, int length, const Poem& poem,
             Tally& t) {
  std::vector<std::u32string> lines;
  for (std::size_t i = 0; i < poem.lines.size(); ++i) {
    lines.push_back(poem.lines[i].text);
    if (i < name.size()) {
      ++t.nameLines;
      t.verbatim += poem.lines[i].source == LineSource::kVerbatim;
      t.adapted += poem.lines[i].source == LineSource::kAdapted;
    }
  }
  MeasureText(index, name, length, lines, t);
}

// Poems written by --print (of this or an earlier composer), measured again.
int Score(const VerseIndex& index, const char* path) {
  std::ifstream in(path);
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
    MeasureText(index, name, length, lines, byLength[length]);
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
// more lines at the head, the share whose commonest line came in more than
// half of 20 asks.
double Repetitive(const VerseIndex& index, const std::vector<std::u32string>& names, int length) {
  int tried = 0, stuck = 0;
  for (const auto& name : names) {
    if (tried >= 200) break;
    const char32_t c = name.back();
    if (index.Postings(length, 0, index.FormsOf(c).primary).size() < 3) continue;
    ++tried;
    std::map<std::u32string, int> seen;
    int most = 0;
    for (int ask = 0; ask < 20; ++ask) {
      const Poem p = ComposePoem(index, {.name = std::u32string(1, c), .lineLength = length});
      most = std::max(most, ++seen[p.lines[0].text]);
    }
    stuck += most > 10;
  }
  return tried ? static_cast<double>(stuck) / tried : 0;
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
    sets.push_back({"common", CommonNames(count)});
    sets.push_back({"rare", RareNames(*index, count / 4)});
  }
  FILE* print = printTo ? std::fopen(printTo, "w") : nullptr;
  for (int length : {7, 5}) {
    const auto [real, random] = CoherenceYardsticks(*index, length);
    std::printf("coherence of %d-character lines: real quatrains %.3f, random lines %.3f\n", length,
                real, random);
    for (auto& set : sets) {
      Tally t;
      std::uint64_t seed = 1;
      for (const auto& name : set.names) {
        const PoemRequest req{.name = name,
                              .lineLength = length,
                              .placement = Placement::kHead,
                              .rhyme = RhymeScheme::kQuatrain,
                              .seed = seed++,
                              .theme = theme};
        const auto t0 = std::chrono::steady_clock::now();
        const Poem poem = ComposePoem(*index, req);
        t.micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
        Measure(*index, name, length, poem, t);
        if (print) {
          std::fprintf(print, "%d %s\t", length, ToUtf8(name).c_str());
          for (const auto& l : poem.lines) std::fprintf(print, "%s ", ToUtf8(l.text).c_str());
          std::fputc('\n', print);
        }
      }
      Report(set.label, length, t, Repetitive(*index, set.names, length));
    }
  }
  if (print) std::fclose(print);
  return 0;
}

}  // namespace cangtou::poemsvc
