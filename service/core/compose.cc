#include "service/core/compose.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <random>

#include "service/core/meaning.h"
#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

namespace fmt = format;

// splitmix64: small, fast and good enough to vary the choice of lines.
struct Rng {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }
};

std::uint64_t FreshSeed() {
  thread_local Rng rng{std::random_device{}() ^ (std::uint64_t{std::random_device{}()} << 32)};
  return rng.Next();
}

// The seed decides together with the name (as looked up, so 張 and 张 are
// one name) and theme: the same seed gives different names different
// lines, completing lines included.
std::uint64_t MixedSeed(std::uint64_t seed, const VerseIndex& index, const PoemRequest& req) {
  std::uint64_t h = seed ^ 0xCBF29CE484222325ull;
  for (char32_t c : req.name) h = (h ^ index.FormsOf(c).primary) * 0x100000001B3ull;
  h = (h ^ 0xFF) * 0x100000001B3ull;
  for (char32_t c : req.theme) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

// What a line should be: its end's rhyme class (0 any) and tone, and the
// tone of its 2nd character (kUnknown: any).
struct Want {
  int rhyme = 0;
  Tone end = Tone::kUnknown;
  Tone second = Tone::kUnknown;
};

// One step of the relaxation ladder: each field -1 for any, else the value.
struct Rung {
  int irregular = -1, oblique = -1, secondOblique = -1;
  int rhyme = 0;  // 0: any
  bool operator==(const Rung&) const = default;
};

int Flag(Tone t) { return t == Tone::kUnknown ? -1 : t == Tone::kOblique ? 1 : 0; }

// Rhyme first, then the end's tone, then the tone pattern; regulated lines
// before the rest on each step.
int Ladder(const Want& w, std::array<Rung, 10>& out) {
  int n = 0;
  auto add = [&](Rung r) {
    if (std::find(out.begin(), out.begin() + n, r) == out.begin() + n) out[n++] = r;
  };
  const int end = Flag(w.end), second = Flag(w.second);
  for (int rhyme : {w.rhyme, 0}) {
    add({0, end, second, rhyme});
    add({1, end, second, rhyme});
    if (second >= 0) {
      add({0, end, 1 - second, rhyme});
      add({1, end, 1 - second, rhyme});
    }
  }
  add({-1, -1, -1, 0});
  return n;
}

// The postings of one class range: [lo, hi] of class bits.
std::span<const std::uint32_t> Range(std::span<const std::uint32_t> list, std::uint32_t lo,
                                     std::uint32_t hi) {
  auto from = std::lower_bound(list.begin(), list.end(), lo << fmt::kClassShift);
  auto to = hi + 1 >= fmt::kClassLimit
                ? list.end()
                : std::lower_bound(from, list.end(), (hi + 1) << fmt::kClassShift);
  return {from, to};
}

// Calls f with every contiguous range of `list` that a rung and a topic
// allow (one to eight binary searches).
template <typename F>
void ForEachRange(std::span<const std::uint32_t> list, const Rung& r, int topic, F f) {
  for (int irr = 0; irr < 2; ++irr) {
    if (r.irregular >= 0 && r.irregular != irr) continue;
    for (int obl = 0; obl < 2; ++obl) {
      if (r.oblique >= 0 && r.oblique != obl) continue;
      for (int sec = 0; sec < 2; ++sec) {
        if (r.secondOblique >= 0 && r.secondOblique != sec) continue;
        fmt::LineClass c{.regulated = irr == 0,
                         .obliqueEnd = obl == 1,
                         .secondOblique = sec == 1,
                         .topic = topic,
                         .rhyme = r.rhyme};
        const std::uint32_t lo = fmt::ClassBits(c);
        if (!r.rhyme) c.rhyme = (1 << fmt::kRhymeBits) - 1;
        auto range = Range(list, lo, fmt::ClassBits(c));
        if (!range.empty()) f(range);
      }
    }
  }
}

// The run of lines, regulated or not, with this end tone and (secondOblique
// >= 0) this 2nd-character tone, over every topic and rhyme: one range.
std::span<const std::uint32_t> Run(std::span<const std::uint32_t> list, bool regulated,
                                   bool obliqueEnd, int secondOblique) {
  fmt::LineClass lo{.regulated = regulated,
                    .obliqueEnd = obliqueEnd,
                    .secondOblique = secondOblique == 1,
                    .topic = 0,
                    .rhyme = 0};
  fmt::LineClass hi = lo;
  hi.secondOblique = secondOblique != 0;
  hi.topic = fmt::kTopicCount - 1;
  hi.rhyme = (1 << fmt::kRhymeBits) - 1;
  return Range(list, fmt::ClassBits(lo), fmt::ClassBits(hi));
}

// Calls f(rhyme, weight) for at most kSamples postings spread over a range,
// each standing for `weight` of them: enough to weigh rhyme classes.
constexpr std::size_t kSamples = 64;
template <typename F>
void SampleRhymes(std::span<const std::uint32_t> range, F f) {
  const std::size_t step = std::max<std::size_t>(1, range.size() / kSamples);
  for (std::size_t k = 0; k < range.size(); k += step) f(fmt::ClassOf(range[k]).rhyme, step);
}

using Codes = std::array<std::uint16_t, 7>;

struct Chosen {
  Codes codes{};
  int length = 0;          // 0: none yet
  std::uint32_t line = 0;  // the real line it came from
  int fromLength = 0;
  int highlight = -1;
  LineSource source = LineSource::kVerbatim;
  Meaning meaning{};
  float score = 0;
};

bool InGb2312(std::uint16_t g) {
  const int lead = g >> 8, trail = g & 0xFF;
  return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

// Where a query takes its lines from: the postings of `key` at `position`
// of `fromLength`-character lines (key 0: every line of that length), cut to
// the poem's length, with `put` (when not 0) at the name's place.
struct Source {
  int fromLength;
  std::uint16_t key;
  int position;
  std::uint16_t put = 0;
  LineSource kind = LineSource::kVerbatim;
  bool preferSameTone = false;  // adapting: the replaced character had put's tone
};

// How many candidates a line is chosen among, and how many of the best a
// reader's variety is drawn from.
constexpr std::size_t kCandidates = 4;
constexpr std::size_t kProbesPerRange = 4;
// When every probe clashed: look again, this much harder, before giving
// the rung up (a small range may hold a fitting line the probes missed).
constexpr std::size_t kProbesWhenScarce = 48;
constexpr std::size_t kBestShare = 3;
constexpr int kTopicsBeforeSettling = 3;
constexpr float kOutsideGb2312Penalty = 0.6f;
constexpr float kOtherTonePenalty = 0.3f;
constexpr float kThemeWeight = 1.5f;
constexpr int kEchoCharacters = 3;

class Composer {
 public:
  Composer(const VerseIndex& index, const PoemRequest& req)
      : index_(index),
        req_(req),
        length_(req.lineLength == 5 ? 5 : 7),
        rng_{MixedSeed(req.seed ? *req.seed : FreshSeed(), index, req)} {
    switch (req.placement) {
      case Placement::kHead:
        position_ = 0;
        break;
      case Placement::kTail:
        position_ = length_ - 1;
        break;
      case Placement::kMiddle:
        position_ = length_ == 5 ? 2 : 3;
        break;
    }
    theme_ = ThemeMeaning(index, req.theme);
    hasTheme_ = Dot(theme_, theme_) > 0;
  }

  Poem Compose() {
    const std::size_t count = std::max<std::size_t>(req_.name.size(), 4);
    names_.assign(count, CharForms{});
    for (std::size_t i = 0; i < req_.name.size(); ++i) names_[i] = index_.FormsOf(req_.name[i]);
    for (const CharForms& f : names_)
      for (std::uint16_t g : Forms(f)) nameCodes_.push_back(g);

    std::vector<Want> wants(count);
    rhymes_.assign(count, false);
    for (std::size_t i = 0; i < count; ++i) {
      const bool even = i % 2 == 1;  // the 2nd, 4th, ... line
      if (req_.rhyme == RhymeScheme::kQuatrain) {
        wants[i].end = (i == 0 || even) ? Tone::kLevel : Tone::kOblique;
        rhymes_[i] = i == 0 || even;
      } else if (req_.rhyme == RhymeScheme::kEven) {
        if (even) wants[i].end = Tone::kLevel;
        rhymes_[i] = even;
      }
    }
    const int rhyme = req_.rhyme == RhymeScheme::kNone ? 0 : ChooseRhyme();
    for (std::size_t i = 0; i < count; ++i)
      if (rhymes_[i]) wants[i].rhyme = rhyme;
    if (req_.rhyme != RhymeScheme::kNone) SetTonePattern(wants);

    chosen_.assign(count, Chosen{});
    for (std::size_t i : Order()) {
      chosen_[i] = i < req_.name.size() ? ForName(i, wants[i]) : Completing(i, wants[i]);
      if (chosen_[i].length) {
        for (std::size_t d = 0; d < target_.size(); ++d) target_[d] += chosen_[i].meaning[d];
      }
    }

    Poem poem;
    poem.rhymeGroup = std::string(RhymeClassName(rhyme));
    for (const Chosen& c : chosen_) poem.lines.push_back(ToLine(c));
    return poem;
  }

 private:
  // The GBK forms to try for a name character: primary first.
  struct FormList {
    std::array<std::uint16_t, 4> codes{};
    std::size_t n = 0;
    const std::uint16_t* begin() const { return codes.data(); }
    const std::uint16_t* end() const { return codes.data() + n; }
  };
  static FormList Forms(const CharForms& f) {
    FormList out;
    if (f.primary) out.codes[out.n++] = f.primary;
    for (std::uint16_t v : f.variants)
      if (v) out.codes[out.n++] = v;
    return out;
  }

  bool AtTail() const { return position_ == length_ - 1; }

  // The class most rhyming lines can take. At the head or middle: the class
  // with real level-ending lines for the most rhyming name characters,
  // picked at random among the best, weighted by how many lines the
  // scarcest of them has. At the tail the name's characters end their lines:
  // their own commonest class.
  int ChooseRhyme() {
    std::array<std::uint64_t, kRhymeClassCount + 1> score{}, weight{};
    weight.fill(~std::uint64_t{0});
    for (std::size_t i = 0; i < req_.name.size(); ++i) {
      if (!rhymes_[i]) continue;
      if (AtTail()) {
        for (std::uint16_t g : Forms(names_[i])) {
          if (int r = index_.RhymeOf(g)) {
            score[static_cast<std::size_t>(r)] += index_.ToneOf(g) == Tone::kOblique ? 1 : 2;
            break;
          }
        }
        continue;
      }
      std::array<std::uint64_t, kRhymeClassCount + 1> n{};
      std::uint64_t any = 0;
      for (std::uint16_t g : Forms(names_[i])) {
        const auto list = index_.Postings(length_, position_, g);
        for (bool regulated : {true, false})
          SampleRhymes(Run(list, regulated, false, -1), [&](int cls, std::size_t stands) {
            if (cls > 0 && cls <= kRhymeClassCount) n[static_cast<std::size_t>(cls)] += stands;
            any += stands;
          });
      }
      // A character with no level-ending line at all will be adapted
      // whatever the class; it must not flatten the choice for the others.
      if (any == 0) continue;
      for (int r = 1; r <= kRhymeClassCount; ++r) {
        const auto ri = static_cast<std::size_t>(r);
        if (n[ri]) score[ri] += 2;
        weight[ri] = std::min(weight[ri], n[ri] + 1);
      }
    }
    std::uint64_t best = 0;
    for (int r = 1; r <= kRhymeClassCount; ++r)
      best = std::max(best, score[static_cast<std::size_t>(r)]);
    if (best == 0) {
      // Nothing decides: any class, weighted by how many lines end on it.
      for (int r = 1; r <= kRhymeClassCount; ++r) {
        std::uint64_t lines = 0;
        for (int topic = 0; topic < fmt::kTopicCount; ++topic)
          ForEachRange(index_.Filler(length_), Rung{0, 0, -1, r}, topic,
                       [&](std::span<const std::uint32_t> range) { lines += range.size(); });
        weight[static_cast<std::size_t>(r)] = lines;
        score[static_cast<std::size_t>(r)] = lines ? 1 : 0;
      }
      best = 1;
    }
    std::uint64_t total = 0;
    for (int r = 1; r <= kRhymeClassCount; ++r)
      if (score[static_cast<std::size_t>(r)] == best)
        total += std::min<std::uint64_t>(weight[static_cast<std::size_t>(r)], 1000);
    if (total == 0) return 0;
    std::uint64_t pick = rng_.Below(total);
    for (int r = 1; r <= kRhymeClassCount; ++r) {
      if (score[static_cast<std::size_t>(r)] != best) continue;
      const std::uint64_t w = std::min<std::uint64_t>(weight[static_cast<std::size_t>(r)], 1000);
      if (pick < w) return r;
      pick -= w;
    }
    return 0;
  }

  // The 2nd character's tone, line by line: opposite in lines 1-2, the same
  // in 2-3, opposite in 3-4 ... from a start (平起 or 仄起) chosen by how
  // many of the name's lines have a regulated line that keeps it together
  // with the rhyme, then without it.
  void SetTonePattern(std::vector<Want>& wants) {
    auto secondOf = [](std::size_t i, bool startOblique) {
      const bool flip = ((i + 1) / 2) % 2 == 1;
      return (startOblique != flip) ? Tone::kOblique : Tone::kLevel;
    };
    int fits[2] = {0, 0};
    for (int start = 0; start < 2; ++start) {
      for (std::size_t i = 0; i < req_.name.size(); ++i) {
        const int end = AtTail() ? -1 : Flag(wants[i].end);
        const int second = Flag(secondOf(i, start == 1));
        const int rhyme = AtTail() ? 0 : wants[i].rhyme;
        int best = 0;
        for (std::uint16_t g : Forms(names_[i])) {
          const auto list = index_.Postings(length_, position_, g);
          for (int obl = 0; obl < 2 && best < 2; ++obl) {
            if (end >= 0 && end != obl) continue;
            const auto run = Run(list, true, obl == 1, second);
            if (!run.empty()) best = std::max(best, 1);
            if (rhyme)
              SampleRhymes(run, [&](int cls, std::size_t) {
                if (cls == rhyme) best = 2;
              });
          }
          if (best == 2) break;
        }
        // A line that keeps rhyme and pattern counts more than one that keeps the pattern only.
        fits[start] += best == 2 ? 3 : best;
      }
    }
    const bool startOblique = fits[1] > fits[0] || (fits[1] == fits[0] && rng_.Below(2) == 1);
    for (std::size_t i = 0; i < wants.size(); ++i) wants[i].second = secondOf(i, startOblique);
  }

  // Name lines first, the scarcest character first, so the hardest choice
  // is made freely and the others lean toward it; then the completing lines.
  std::vector<std::size_t> Order() const {
    std::vector<std::size_t> order(chosen_.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::size_t> supply(chosen_.size(), ~std::size_t{0});
    for (std::size_t i = 0; i < req_.name.size(); ++i)
      supply[i] = names_[i].primary ? index_.Postings(length_, position_, names_[i].primary).size()
                                    : ~std::size_t{0};
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return supply[a] < supply[b]; });
    return order;
  }

  // Topics, nearest to the poem so far (and its theme) first; before any
  // line is chosen and without a theme, in a random order.
  std::array<int, fmt::kTopicCount> TopicOrder() {
    std::array<int, fmt::kTopicCount> order;
    std::iota(order.begin(), order.end(), 0);
    Meaning aim = Aim();
    if (Dot(aim, aim) <= 0) {
      for (int k = fmt::kTopicCount - 1; k > 0; --k)
        std::swap(order[static_cast<std::size_t>(k)],
                  order[rng_.Below(static_cast<std::size_t>(k) + 1)]);
      return order;
    }
    std::array<float, fmt::kTopicCount> near{};
    for (int t = 0; t < fmt::kTopicCount; ++t)
      near[static_cast<std::size_t>(t)] = Dot(aim, index_.Topic(t));
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      return near[static_cast<std::size_t>(a)] > near[static_cast<std::size_t>(b)];
    });
    return order;
  }

  // What the next line should lean toward: the lines so far and the theme.
  Meaning Aim() const {
    Meaning aim = target_;
    if (hasTheme_)
      for (std::size_t d = 0; d < aim.size(); ++d) aim[d] += kThemeWeight * theme_[d];
    return aim;
  }

  // Whether a candidate would repeat or echo a chosen line: the same text,
  // a rhyme character used before (where the line's end is free), the same
  // last two characters, or kEchoCharacters characters shared beyond the name's.
  bool Clashes(const Codes& codes, std::size_t slot) const {
    const int n = length_;
    for (std::size_t j = 0; j < chosen_.size(); ++j) {
      const Chosen& c = chosen_[j];
      if (!c.length) continue;
      if (std::equal(codes.begin(), codes.begin() + n, c.codes.begin())) return true;
      if (!AtTail() && rhymes_[slot] && rhymes_[j] &&
          codes[static_cast<std::size_t>(n - 1)] == c.codes[static_cast<std::size_t>(n - 1)])
        return true;
      if (codes[static_cast<std::size_t>(n - 1)] == c.codes[static_cast<std::size_t>(n - 1)] &&
          codes[static_cast<std::size_t>(n - 2)] == c.codes[static_cast<std::size_t>(n - 2)])
        return true;
      int shared = 0;
      for (int a = 0; a < n; ++a) {
        const std::uint16_t g = codes[static_cast<std::size_t>(a)];
        if (std::find(nameCodes_.begin(), nameCodes_.end(), g) != nameCodes_.end()) continue;
        if (std::find(codes.begin(), codes.begin() + a, g) != codes.begin() + a) continue;
        if (std::find(c.codes.begin(), c.codes.begin() + n, g) != c.codes.begin() + n) ++shared;
      }
      if (shared >= kEchoCharacters) return true;
    }
    return false;
  }

  // Candidates for line `slot` from a source on one rung: the topics nearest
  // the poem first, a few spread probes per range, the shi before the other
  // collections. Returns whether any was found; the choice is random among
  // the best few, so a character with several lines does not always get
  // the same one.
  bool Choose(std::size_t slot, const Source& src, const Rung& rung, Chosen& out) {
    std::array<Chosen, kCandidates> found;
    std::size_t n = 0;
    const auto list = src.key ? index_.Postings(src.fromLength, src.position, src.key)
                              : index_.Filler(src.fromLength);
    if (list.empty()) return false;
    const std::uint32_t shi = index_.shiLineCount(src.fromLength);
    const Tone putTone = src.put ? index_.ToneOf(src.put) : Tone::kUnknown;
    const Meaning aim = Aim();
    const bool aimed = Dot(aim, aim) > 0;
    const auto order = TopicOrder();
    for (std::size_t probes : {kProbesPerRange, kProbesWhenScarce}) {
      int topicsWithLines = 0;
      for (int topic : order) {
        bool any = false;
        ForEachRange(list, rung, topic, [&](std::span<const std::uint32_t> range) {
          // The shi come first in each range (lower line numbers).
          auto shiEnd = std::lower_bound(
              range.begin(), range.end(), shi,
              [](std::uint32_t p, std::uint32_t limit) { return (p & fmt::kLineMask) < limit; });
          if (shiEnd != range.begin())
            range = range.first(static_cast<std::size_t>(shiEnd - range.begin()));
          const std::size_t step = std::max<std::size_t>(1, range.size() / probes);
          const std::size_t start = rng_.Below(range.size());
          for (std::size_t k = 0; k < probes && k < range.size() && n < kCandidates; ++k) {
            const std::uint32_t line = range[(start + k * step) % range.size()] & fmt::kLineMask;
            std::uint16_t buf[7];
            const auto codes = index_.LineCodes(src.fromLength, line, buf);
            if (codes.empty()) continue;
            Chosen c;
            std::copy(codes.end() - length_, codes.end(), c.codes.begin());
            const bool sameTone =
                ToneFits(index_.ToneOf(c.codes[static_cast<std::size_t>(position_)]), putTone);
            if (src.put) c.codes[static_cast<std::size_t>(position_)] = src.put;
            if (Clashes(c.codes, slot)) continue;
            any = true;
            c.length = length_;
            c.line = line;
            c.fromLength = src.fromLength;
            c.source = src.kind;
            const bool nameLine = slot < req_.name.size();
            const std::span<const std::uint16_t> shown(c.codes.data(),
                                                       static_cast<std::size_t>(length_));
            c.meaning = LineMeaning(index_, shown, nameLine ? position_ : -1);
            c.score = aimed ? Cosine(c.meaning, aim) : 0.f;
            for (int k2 = 0; k2 < length_; ++k2)
              if (!(nameLine && k2 == position_) &&
                  !InGb2312(c.codes[static_cast<std::size_t>(k2)]))
                c.score -= kOutsideGb2312Penalty;
            if (src.preferSameTone && !sameTone) c.score -= kOtherTonePenalty;
            found[n++] = c;
          }
        });
        topicsWithLines += any;
        if (n == kCandidates || (n > 0 && topicsWithLines >= kTopicsBeforeSettling)) break;
      }
      if (n > 0) break;
    }
    if (n == 0) return false;
    // Best first (a handful: insertion sort).
    for (std::size_t i = 1; i < n; ++i)
      for (std::size_t j = i; j > 0 && found[j].score > found[j - 1].score; --j)
        std::swap(found[j], found[j - 1]);
    // Among the best few, but never one that falls well below the best.
    std::size_t pool = std::min(n, kBestShare);
    while (pool > 1 && found[pool - 1].score < found[0].score - kOutsideGb2312Penalty / 2) --pool;
    out = found[rng_.Below(pool)];
    return true;
  }

  Chosen ForName(std::size_t slot, const Want& want) {
    const CharForms& forms = names_[slot];
    // No GBK form at all: the page could not show the character, so the
    // line is an ordinary completing one.
    if (!forms.primary) return Completing(slot, want);
    // At the tail the character is the line's end: the tone pattern is left.
    const Want w = AtTail() ? Want{.second = want.second} : want;
    std::array<Rung, 10> ladder;
    const int rungs = Ladder(w, ladder);
    Chosen c;
    auto tryAll = [&](const Source& src) {
      for (int k = 0; k < rungs; ++k)
        if (Choose(slot, src, ladder[static_cast<std::size_t>(k)], c)) return true;
      return false;
    };
    // A real line with the character itself beats any of the fallbacks.
    if (tryAll({length_, forms.primary, position_})) return Named(c);
    for (std::uint16_t v : forms.variants)
      if (v && tryAll({length_, v, position_, forms.primary, LineSource::kVariant}))
        return Named(c);
    if (length_ == 5) {
      // The last five characters of a 7-character line: its 4th character
      // becomes the 2nd, of the opposite tone in a regulated line.
      Want flipped = w;
      if (w.second != Tone::kUnknown)
        flipped.second = w.second == Tone::kLevel ? Tone::kOblique : Tone::kLevel;
      std::array<Rung, 10> longLadder;
      const int longRungs = Ladder(flipped, longLadder);
      for (int k = 0; k < longRungs; ++k)
        for (std::uint16_t g : Forms(forms))
          if (Choose(slot, {7, g, position_ + 2, forms.primary, LineSource::kTrimmed},
                     longLadder[static_cast<std::size_t>(k)], c))
            return Named(c);
    }
    return Adapted(slot, forms.primary, want);
  }

  Chosen Named(Chosen c) const {
    c.highlight = position_;
    return c;
  }

  // A real line with the character put in place. First a line of one of
  // its donors (a same-meaning variant, or a character of the same syllable
  // and tone, so sound, tone pattern and rhyme survive); else any line,
  // preferring one whose own character there has the same tone; at the tail
  // one whose end also shares the character's rhyme class.
  Chosen Adapted(std::size_t slot, std::uint16_t g, const Want& want) {
    std::array<Rung, 10> ladder;
    const Want w = AtTail() ? Want{.rhyme = index_.RhymeOf(g), .second = want.second} : want;
    const int rungs = Ladder(w, ladder);
    Chosen c;
    for (int k = 0; k < rungs; ++k)
      for (std::uint16_t d : index_.DonorsOf(g))
        if (Choose(slot, {length_, d, position_, g, LineSource::kAdapted},
                   ladder[static_cast<std::size_t>(k)], c))
          return Named(c);
    for (int k = 0; k < rungs; ++k)
      if (Choose(slot, {length_, 0, position_, g, LineSource::kAdapted, true},
                 ladder[static_cast<std::size_t>(k)], c))
        return Named(c);
    return c;
  }

  Chosen Completing(std::size_t slot, const Want& want) {
    std::array<Rung, 10> ladder;
    const int rungs = Ladder(want, ladder);
    Chosen c;
    for (int k = 0; k < rungs; ++k)
      if (Choose(slot, {length_, 0, 0}, ladder[static_cast<std::size_t>(k)], c)) break;
    c.highlight = -1;
    return c;
  }

  PoemLine ToLine(const Chosen& c) const {
    PoemLine line;
    for (int i = 0; i < c.length; ++i)
      line.text.push_back(index_.ToUnicode(c.codes[static_cast<std::size_t>(i)]));
    line.highlight = c.length ? c.highlight : -1;
    line.source = c.source;
    line.adapted = c.source == LineSource::kAdapted;
    if (c.length) {
      const auto a = index_.AttributionOf(c.fromLength, c.line);
      line.author = a.author;
      line.dynasty = a.dynasty;
      line.title = a.title;
    }
    return line;
  }

  const VerseIndex& index_;
  const PoemRequest& req_;
  int length_;
  int position_ = 0;
  Rng rng_;
  Meaning theme_{};
  bool hasTheme_ = false;
  Meaning target_{};  // the sum of the chosen lines' vectors
  std::vector<CharForms> names_;
  std::vector<std::uint16_t> nameCodes_;
  std::vector<bool> rhymes_;
  std::vector<Chosen> chosen_;
};

}  // namespace

Poem ComposePoem(const VerseIndex& index, const PoemRequest& request) {
  return Composer(index, request).Compose();
}

}  // namespace cangtou::poemsvc
