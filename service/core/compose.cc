#include "service/core/compose.h"

#include <algorithm>
#include <array>
#include <random>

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

// What a line's end must be: rhyme class (0 any) and tone.
struct Want {
  int rhyme = 0;
  Tone tone = Tone::kUnknown;  // kUnknown: any
};

// The posting classes a query covers, as a closed range [lo, hi].
struct ClassRange {
  std::uint32_t lo, hi;
};

// The relaxation ladder: rhyme and tone, then tone only, then anything;
// regulated lines before the rest on each rung.
int Ladder(const Want& w, std::array<ClassRange, 6>& out) {
  int n = 0;
  auto rung = [&](int rhyme, Tone tone) {
    for (bool regulated : {true, false}) {
      if (tone == Tone::kUnknown) {
        out[n++] = {fmt::PostingClass(regulated, false, 0), fmt::PostingClass(regulated, true, 15)};
      } else {
        const bool oblique = tone == Tone::kOblique;
        out[n++] = rhyme ? ClassRange{fmt::PostingClass(regulated, oblique, rhyme),
                                      fmt::PostingClass(regulated, oblique, rhyme)}
                         : ClassRange{fmt::PostingClass(regulated, oblique, 0),
                                      fmt::PostingClass(regulated, oblique, 15)};
      }
    }
  };
  if (w.rhyme && w.tone != Tone::kUnknown) rung(w.rhyme, w.tone);
  if (w.tone != Tone::kUnknown) rung(0, w.tone);
  rung(0, Tone::kUnknown);
  return n;
}

std::span<const std::uint32_t> Range(std::span<const std::uint32_t> list, ClassRange c) {
  auto lo = std::lower_bound(list.begin(), list.end(), c.lo << fmt::kRhymeShift);
  auto hi = c.hi + 1 >= (1u << (32 - fmt::kRhymeShift))
                ? list.end()
                : std::lower_bound(lo, list.end(), (c.hi + 1) << fmt::kRhymeShift);
  return {lo, hi};
}

using Codes = std::array<std::uint16_t, 7>;

struct Chosen {
  Codes codes{};
  int length = 0;
  std::uint32_t line = 0;  // the real line it came from
  int fromLength = 0;
  int highlight = -1;
  LineSource source = LineSource::kVerbatim;
};

class Composer {
 public:
  Composer(const VerseIndex& index, const PoemRequest& req)
      : index_(index),
        length_(req.lineLength == 5 ? 5 : 7),
        rng_{req.seed ? *req.seed : FreshSeed()} {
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
  }

  Poem Compose(const PoemRequest& req) {
    const std::size_t count = std::max<std::size_t>(req.name.size(), 4);
    names_.assign(count, CharForms{});
    for (std::size_t i = 0; i < req.name.size(); ++i) names_[i] = index_.FormsOf(req.name[i]);

    std::vector<Want> wants(count);
    for (std::size_t i = 0; i < count; ++i) {
      const bool even = i % 2 == 1;  // the 2nd, 4th, ... line
      if (req.rhyme == RhymeScheme::kQuatrain) {
        wants[i].tone = (i == 0 || even) ? Tone::kLevel : Tone::kOblique;
        rhymes_.push_back(i == 0 || even);
      } else if (req.rhyme == RhymeScheme::kEven) {
        if (even) wants[i].tone = Tone::kLevel;
        rhymes_.push_back(even);
      } else {
        rhymes_.push_back(false);
      }
    }
    const int rhyme = req.rhyme == RhymeScheme::kNone ? 0 : ChooseRhyme(req.name.size());
    for (std::size_t i = 0; i < count; ++i)
      if (rhymes_[i]) wants[i].rhyme = rhyme;

    Poem poem;
    poem.rhymeGroup = std::string(RhymeClassName(rhyme));
    poem.lines.reserve(count);
    chosen_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      Chosen c = i < req.name.size() ? ForName(names_[i], wants[i]) : Completing(wants[i]);
      chosen_.push_back(c);
      poem.lines.push_back(ToLine(c));
    }
    return poem;
  }

 private:
  // The class most rhyming lines can take. At the head or middle: the class
  // with real lines for the most rhyming name characters, picked at random
  // among the best, weighted by how many lines the scarcest of them has. At
  // the tail the name's characters end their lines: their own commonest class.
  int ChooseRhyme(std::size_t nameLength) {
    std::array<std::uint64_t, kRhymeClassCount + 1> score{}, weight{};
    weight.fill(~std::uint64_t{0});
    for (std::size_t i = 0; i < nameLength && i < rhymes_.size(); ++i) {
      if (!rhymes_[i]) continue;
      if (position_ == length_ - 1) {
        for (std::uint16_t g : Forms(names_[i])) {
          if (int r = index_.RhymeOf(g)) {
            score[r] += index_.ToneOf(g) == Tone::kLevel ? 2 : 1;
            break;
          }
        }
        continue;
      }
      std::array<std::uint64_t, kRhymeClassCount + 1> n{};
      std::uint64_t any = 0;
      for (int r = 1; r <= kRhymeClassCount; ++r) {
        for (std::uint16_t g : Forms(names_[i])) {
          auto list = index_.Postings(length_, position_, g);
          for (bool regulated : {true, false}) {
            const std::uint32_t c = fmt::PostingClass(regulated, false, r);
            n[r] += Range(list, {c, c}).size();
          }
        }
        any += n[r];
      }
      // A character with no level-ending line at all will be adapted
      // whatever the class; it must not flatten the choice for the others.
      if (any == 0) continue;
      for (int r = 1; r <= kRhymeClassCount; ++r) {
        if (n[r]) score[r] += 2;
        weight[r] = std::min(weight[r], n[r] + 1);
      }
    }
    std::uint64_t best = 0;
    for (int r = 1; r <= kRhymeClassCount; ++r) best = std::max(best, score[r]);
    if (best == 0) {
      // Nothing decides (no name character on a rhyming line, or none known):
      // any class, weighted by how many lines it offers.
      auto filler = index_.Filler(length_);
      for (int r = 1; r <= kRhymeClassCount; ++r) {
        const std::uint32_t c = fmt::PostingClass(true, false, r);
        weight[r] = Range(filler, {c, c}).size();
        score[r] = weight[r] ? 1 : 0;
      }
      best = 1;
    }
    std::uint64_t total = 0;
    for (int r = 1; r <= kRhymeClassCount; ++r)
      if (score[r] == best) total += std::min<std::uint64_t>(weight[r], 1000);
    if (total == 0) return 0;
    std::uint64_t pick = rng_.Below(total);
    for (int r = 1; r <= kRhymeClassCount; ++r) {
      if (score[r] != best) continue;
      const std::uint64_t w = std::min<std::uint64_t>(weight[r], 1000);
      if (pick < w) return r;
      pick -= w;
    }
    return 0;
  }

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

  bool Used(const Codes& codes, int length) const {
    for (const Chosen& c : chosen_)
      if (c.length == length && std::equal(codes.begin(), codes.begin() + length, c.codes.begin()))
        return true;
    return false;
  }

  // A random unused line from the range, cut to the poem's length (its last
  // characters) when it is longer, with `put` (when not 0) at the name's
  // position. Unused means its text as shown: two lines that differ only
  // where the name's character goes would show the same.
  bool Pick(std::span<const std::uint32_t> range, int fromLength, Chosen& out,
            std::uint16_t put = 0) {
    if (range.empty()) return false;
    const std::size_t start = rng_.Below(range.size());
    // A rhyme word already used by an earlier rhyming line is taken only
    // when the range offers nothing else.
    bool haveSpare = false;
    Chosen spare;
    for (std::size_t k = 0; k < range.size(); ++k) {
      const std::uint32_t line = range[(start + k) % range.size()] & fmt::kLineMask;
      std::uint16_t buf[7];
      auto codes = index_.LineCodes(fromLength, line, buf);
      if (codes.empty()) continue;
      Codes cut{};
      std::copy(codes.end() - length_, codes.end(), cut.begin());
      if (put) cut[position_] = put;
      if (Used(cut, length_)) continue;
      const bool repeated = RhymeWordUsed(cut[length_ - 1]);
      if (repeated && strictEnds_) continue;
      Chosen& target = repeated ? spare : out;
      target.codes = cut;
      target.length = length_;
      target.line = line;
      target.fromLength = fromLength;
      if (&target == &out) return true;
      haveSpare = true;
    }
    if (haveSpare) {
      out.codes = spare.codes;
      out.length = spare.length;
      out.line = spare.line;
      out.fromLength = spare.fromLength;
    }
    return haveSpare;
  }

  // Whether an earlier rhyming line ends on end, when the line being chosen
  // rhymes and its end is free (at the tail the name decides it).
  bool RhymeWordUsed(std::uint16_t end) const {
    const std::size_t slot = chosen_.size();
    if (slot >= rhymes_.size() || !rhymes_[slot] || position_ == length_ - 1) return false;
    for (std::size_t i = 0; i < chosen_.size(); ++i)
      if (rhymes_[i] && chosen_[i].length && chosen_[i].codes[chosen_[i].length - 1] == end)
        return true;
    return false;
  }

  Chosen ForName(const CharForms& forms, const Want& want) {
    Chosen c;
    c.highlight = position_;
    if (!forms.primary) {
      // No GBK form at all: the page could not show the character, so the
      // line is an ordinary completing one.
      return Completing(want);
    }
    // At the tail the character is the line's end: only the regulated
    // preference is left to choose by.
    const Want w = position_ == length_ - 1 ? Want{} : want;
    std::array<ClassRange, 6> ladder;
    const int rungs = Ladder(w, ladder);
    // A real line with the character itself beats any rung of the fallbacks.
    // On the rhyming rungs, a fresh rhyme word in a less regular line beats
    // a repeated one.
    const int rhymingRungs = w.rhyme ? 2 : 0;
    strictEnds_ = true;
    for (int k = 0; k < rhymingRungs; ++k) {
      if (Pick(Range(index_.Postings(length_, position_, forms.primary), ladder[k]), length_, c)) {
        strictEnds_ = false;
        c.source = LineSource::kVerbatim;
        return c;
      }
    }
    strictEnds_ = false;
    for (int k = 0; k < rungs; ++k) {
      if (Pick(Range(index_.Postings(length_, position_, forms.primary), ladder[k]), length_, c)) {
        c.source = LineSource::kVerbatim;
        return c;
      }
    }
    for (int k = 0; k < rungs; ++k) {
      for (std::uint16_t v : forms.variants) {
        if (v && Pick(Range(index_.Postings(length_, position_, v), ladder[k]), length_, c,
                      forms.primary)) {
          c.source = LineSource::kVariant;
          return c;
        }
      }
    }
    if (length_ == 5) {
      for (int k = 0; k < rungs; ++k) {
        for (std::uint16_t g : Forms(forms)) {
          if (Pick(Range(index_.Postings(7, position_ + 2, g), ladder[k]), 7, c, forms.primary)) {
            c.source = LineSource::kTrimmed;
            return c;
          }
        }
      }
    }
    return Adapted(forms.primary, want);
  }

  // A real line with the character put in place. First a line of one of
  // its donors (a same-meaning variant, or a character of the same syllable
  // and tone, so sound, tone pattern and rhyme survive); else any line whose
  // own character there has the same tone; at the tail one whose end also
  // shares the character's rhyme class.
  Chosen Adapted(std::uint16_t g, const Want& want) {
    const bool tail = position_ == length_ - 1;
    std::array<ClassRange, 6> ladder;
    int rungs = Ladder(tail ? Want{} : want, ladder);
    Chosen c;
    c.highlight = position_;
    c.source = LineSource::kAdapted;
    const int rhymingRungs = !tail && want.rhyme ? 2 : 0;
    for (bool strict : {true, false}) {
      strictEnds_ = strict;
      for (std::uint16_t d : index_.DonorsOf(g)) {
        for (int k = 0; k < (strict ? rhymingRungs : rungs); ++k) {
          if (Pick(Range(index_.Postings(length_, position_, d), ladder[k]), length_, c, g)) {
            strictEnds_ = false;
            return c;
          }
        }
      }
    }
    strictEnds_ = false;

    const Tone tone = index_.ToneOf(g);
    rungs = Ladder(tail ? Want{index_.RhymeOf(g), tone} : want, ladder);
    auto filler = index_.Filler(length_);
    for (int k = 0; k < rungs; ++k) {
      auto range = Range(filler, ladder[k]);
      if (range.empty()) continue;
      const std::size_t start = rng_.Below(range.size());
      bool found = false;
      for (std::size_t n = 0; n < range.size() && n < 64; ++n) {
        const std::uint32_t line = range[(start + n) % range.size()] & fmt::kLineMask;
        std::uint16_t buf[7];
        auto codes = index_.LineCodes(length_, line, buf);
        if (codes.empty()) continue;
        Codes t{};
        std::copy(codes.begin(), codes.end(), t.begin());
        const bool sameTone = index_.ToneOf(t[position_]) == tone;
        t[position_] = g;
        if (Used(t, length_)) continue;
        if (!found || sameTone) {
          c.codes = t;
          c.length = length_;
          c.line = line;
          c.fromLength = length_;
          found = true;
        }
        if (sameTone) break;
      }
      if (found) break;
    }
    c.highlight = c.length ? position_ : -1;
    c.source = LineSource::kAdapted;
    return c;
  }

  Chosen Completing(const Want& want) {
    std::array<ClassRange, 6> ladder;
    const int rungs = Ladder(want, ladder);
    Chosen c;
    for (int k = 0; k < rungs; ++k)
      if (Pick(Range(index_.Filler(length_), ladder[k]), length_, c)) break;
    c.highlight = -1;
    return c;
  }

  PoemLine ToLine(const Chosen& c) const {
    PoemLine line;
    for (int i = 0; i < c.length; ++i) line.text.push_back(index_.ToUnicode(c.codes[i]));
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
  int length_;
  int position_ = 0;
  Rng rng_;
  std::vector<CharForms> names_;
  std::vector<bool> rhymes_;
  std::vector<Chosen> chosen_;
  bool strictEnds_ = false;  // Pick refuses a repeated rhyme word outright
};

}  // namespace

Poem ComposePoem(const VerseIndex& index, const PoemRequest& request) {
  return Composer(index, request).Compose(request);
}

}  // namespace cangtou::poemsvc
