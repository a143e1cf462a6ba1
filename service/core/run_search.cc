#include "service/core/run_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>

#include "service/core/han.h"
#include "service/core/utf8.h"
#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

// How many entries of a run list one query looks at, and how many blocks a
// shape keeps: enough for a choice, few enough for a quick answer.
constexpr std::size_t kScanPairs = 512;
constexpr std::size_t kScanSingle = 256;
constexpr std::size_t kBlocksPerShape = 10;
// Asked for a theme, the search looks this many times wider, so that the
// theme has runs of its own to choose among.
constexpr std::size_t kThemedWider = 16;
constexpr std::size_t kPlanSeeds = 8;

// What a block is worth: real lines first, then how it reads as a whole.
// Its lines must keep the regulated pattern the composer keeps (each line
// alternating, 粘对 between lines, the rhyme and the oblique ends): an
// old-style poem's lines would break the poem's form where they join.
constexpr float kPerLine = 10;
constexpr float kPerLineThemed = 4;
// Each line a block holds beyond a couplet: three or four lines of one poem
// read as one, where two couplets of two poems meet in the middle (blind
// readers rated lines 2-4 of one poem with a fitted first line well above
// two couplets of two poems). So a three-line run outweighs two couplets.
constexpr float kLongerRun = 16;
constexpr float kLongerRunThemed = 4;
constexpr float kClosing = 4;    // the poem ends where its poet closed a quatrain
constexpr float kOpening = 1;    // and begins where the poet began one
constexpr float kLongPoem = -2;  // a stretch of a long old-style poem stands less alone
constexpr float kThemeCosine = 30;
constexpr float kThemeTitle = 12;     // the title holds the whole theme
constexpr float kThemeTitlePart = 6;  // a character of it
constexpr float kThemeWord = 5;       // per character of the theme's words in its lines
constexpr int kThemeWordsCounted = 4;
constexpr float kJitter = 5;
constexpr float kNearBest = 5;
// Asked again, a name should not get the one run that outscores all others
// every time: the next best joins the draw, and one or two more when they
// are not far below, as long as they keep as many lines of one poem.
constexpr std::size_t kVarietyPool = 3;
constexpr float kVarietyMargin = 30;

struct RunLine {
  std::array<std::uint16_t, 7> codes{};
  std::uint32_t line = 0;
};

bool Level(Tone t) { return ToneFits(t, Tone::kLevel); }
bool Oblique(Tone t) { return ToneFits(t, Tone::kOblique); }

}  // namespace

bool Alternates(const VerseIndex& index, std::span<const std::uint16_t> codes) {
  Tone prev = Tone::kUnknown;
  for (std::size_t k = 1; k < codes.size(); k += 2) {
    const Tone t = index.ToneOf(codes[k]);
    if (t != Tone::kLevel && t != Tone::kOblique) {
      prev = Tone::kUnknown;
      continue;
    }
    if (prev != Tone::kUnknown && prev == t) return false;
    prev = t;
  }
  return true;
}

namespace {

class Search {
 public:
  Search(const VerseIndex& index, const RunAsk& ask, SplitMix64& rng)
      : index_(index),
        ask_(ask),
        rng_(rng),
        names_(static_cast<int>(ask.forms.size())),
        themed_(Dot(ask.theme, ask.theme) > 0) {
    for (char32_t c : ask.themeText) {
      std::string utf8;
      AppendUtf8(utf8, c);
      themeChars_.push_back(std::move(utf8));
    }
    wider_ = themed_ ? kThemedWider : 1;
  }

  std::vector<RunPlan> Plans(std::size_t most) {
    if (names_ == 0) return {};
    // The shapes: for short names a run through to the last line from the
    // last character, and real couplets of neighbouring characters; for
    // longer names the couplets alone.
    for (int a = 0; a + 1 < names_; ++a) Pairs(a);
    if (names_ <= 3 && names_ <= ask_.slots) Single(names_ - 1, ask_.slots - (names_ - 1));
    std::sort(blocks_.begin(), blocks_.end(),
              [](const RunBlock& x, const RunBlock& y) { return x.score > y.score; });
    // One block may be found by more than one shape: keep its best.
    std::vector<RunBlock> distinct;
    for (RunBlock& b : blocks_)
      if (std::none_of(distinct.begin(), distinct.end(), [&](const RunBlock& o) {
            return o.place == b.place && o.slot == b.slot && o.count == b.count;
          }))
        distinct.push_back(std::move(b));
    blocks_ = std::move(distinct);
    std::vector<RunPlan> plans;
    for (std::size_t s = 0; s < blocks_.size() && s < kPlanSeeds; ++s) {
      RunPlan plan;
      Add(plan, blocks_[s]);
      for (const RunBlock& b : blocks_)
        if (Fits(plan, b)) Add(plan, b);
      std::sort(plan.blocks.begin(), plan.blocks.end(),
                [](const RunBlock& x, const RunBlock& y) { return x.slot < y.slot; });
      plans.push_back(std::move(plan));
    }
    std::sort(plans.begin(), plans.end(),
              [](const RunPlan& x, const RunPlan& y) { return x.score > y.score; });
    // Plans nearly as good as the best (at most a line's worth below) in a
    // random order: asked again, a name gets another of them rather than the
    // one best run every time.
    std::size_t near = 1;
    // A theme decides among them instead.
    const float margin = themed_ ? 0.f : kNearBest;
    while (near < plans.size() && plans[near].score >= plans[0].score - margin) ++near;
    auto longest = [](const RunPlan& p) {
      int count = 0;
      for (const RunBlock& b : p.blocks) count = std::max(count, b.count);
      return count;
    };
    if (!themed_)
      while (near < kVarietyPool && near < plans.size() &&
             longest(plans[near]) >= longest(plans[0]) &&
             (near < 2 || plans[near].score >= plans[0].score - kVarietyMargin))
        ++near;
    for (std::size_t k = near; k > 1; --k) std::swap(plans[k - 1], plans[rng_.Below(k)]);
    if (plans.size() > most) plans.resize(most);
    return plans;
  }

 private:
  bool HoldsName(int slot, std::uint16_t code) const {
    const auto& forms = ask_.forms[static_cast<std::size_t>(slot)];
    return std::find(forms.begin(), forms.end(), code) != forms.end();
  }

  bool Line(std::uint32_t place, RunLine& out) const {
    out.line = index_.RunLine(ask_.length, place);
    if (out.line == UINT32_MAX) return false;
    std::uint16_t buf[7];
    const auto codes = index_.LineCodes(ask_.length, out.line, buf);
    if (codes.size() != static_cast<std::size_t>(ask_.length)) return false;
    std::copy(codes.begin(), codes.end(), out.codes.begin());
    return true;
  }

  // Places p of list a with p + 1 in list b: a line holding the one
  // character followed in its poem by a line holding the other. Walks the
  // shorter list from a random start and looks each partner up in the other.
  template <typename F>
  void Follows(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, F found) {
    const bool walkA = a.size() <= b.size();
    const auto walk = walkA ? a : b;
    const auto other = walkA ? b : a;
    if (walk.empty() || other.empty()) return;
    // Both lists ascend: from a random start to the end and then from the
    // front, each partner is searched for from where the last one was.
    const std::size_t start = rng_.Below(walk.size());
    std::size_t looked = 0;
    for (auto [from, to] : {std::pair{start, walk.size()}, std::pair{std::size_t{0}, start}}) {
      auto at = other.begin();
      for (std::size_t k = from; k < to && looked < kScanPairs * wider_; ++k, ++looked) {
        const std::uint32_t p = walk[k];
        if (!walkA && p == 0) continue;
        const std::uint32_t want = walkA ? p + 1 : p - 1;
        // Gallop: double the step until past `want`, then search inside.
        std::size_t step = 1;
        auto hi = at;
        while (hi != other.end() && *hi < want) {
          at = hi;
          hi = static_cast<std::size_t>(other.end() - hi) > step
                   ? hi + static_cast<std::ptrdiff_t>(step)
                   : other.end();
          step *= 2;
        }
        at = std::lower_bound(at, hi, want);
        if (at == other.end()) break;
        if (*at == want && !found(walkA ? p : want)) return;
      }
    }
  }

  // Real couplets of characters a and a + 1, each carried on as far as the
  // poem and the name allow.
  void Pairs(int a) {
    std::size_t kept = 0;
    for (std::uint16_t fa : ask_.forms[static_cast<std::size_t>(a)])
      for (std::uint16_t fb : ask_.forms[static_cast<std::size_t>(a) + 1])
        Follows(index_.RunPostings(ask_.length, ask_.position, fa),
                index_.RunPostings(ask_.length, ask_.position, fb), [&](std::uint32_t p) {
                  RunBlock b;
                  if (!Place(a, p, b) || left_ < 2) return true;
                  int count = 2;
                  while (a + count < ask_.slots && count < left_) {
                    const int slot = a + count;
                    if (slot < names_) {
                      RunLine l;
                      if (!Line(p + static_cast<std::uint32_t>(count), l) ||
                          !HoldsName(slot, l.codes[static_cast<std::size_t>(ask_.position)]))
                        break;
                    }
                    ++count;
                  }
                  // Past the name a run carries on only to the poem's end.
                  if (a + count > names_ && a + count < ask_.slots) count = std::max(2, names_ - a);
                  if (count > 2) kept += Keep(b, count);
                  kept += Keep(b, 2);
                  return kept < kBlocksPerShape * wider_;
                });
  }

  // Runs from character a through to the poem's last line.
  void Single(int a, int count) {
    if (count < 2) return;
    std::size_t kept = 0;
    for (std::uint16_t f : ask_.forms[static_cast<std::size_t>(a)]) {
      const auto list = index_.RunPostings(ask_.length, ask_.position, f);
      if (list.empty()) continue;
      const std::size_t start = rng_.Below(list.size());
      for (std::size_t k = 0;
           k < list.size() && k < kScanSingle * wider_ && kept < kBlocksPerShape * wider_; ++k) {
        RunBlock b;
        if (!Place(a, list[(start + k) % list.size()], b) || count > left_) continue;
        kept += Keep(b, count);
      }
    }
  }

  // The block whose line at `slot` is at place p, when the poem's couplets
  // fall where the acrostic's do. Sets posMod4_ and left_; the poem itself
  // is looked up only for a block whose lines pass (Check).
  bool Place(int slot, std::uint32_t p, RunBlock& b) {
    const auto info = index_.RunPlaceInfo(ask_.length, p);
    if (info.left == 0 || info.posMod4 % 2 != slot % 2) return false;
    posMod4_ = info.posMod4;
    left_ = info.left;
    b.slot = slot;
    b.place = p;
    return true;
  }

  std::size_t Keep(RunBlock b, int count) {
    b.count = count;
    if (!Check(b)) return 0;
    blocks_.push_back(b);
    return 1;
  }

  // Whether the block can stand in the poem, and what it is worth.
  bool Check(RunBlock& b) {
    const int n = ask_.length;
    // Asked for a theme, the reader hears the theme before one more real line.
    float score = (themed_ ? kPerLineThemed : kPerLine) * static_cast<float>(b.count);
    Meaning sum{};
    int themeWords = 0;
    for (int k = 0; k < b.count; ++k) {
      const int slot = b.slot + k;
      RunLine l;
      if (!Line(b.place + static_cast<std::uint32_t>(k), l)) return false;
      const std::span<const std::uint16_t> codes(l.codes.data(), static_cast<std::size_t>(n));
      const bool named = slot < names_;
      for (int c = 0; c < n; ++c)
        if (!(named && c == ask_.position) && !InGb2312(codes[static_cast<std::size_t>(c)]))
          return false;
      const std::uint16_t end = codes.back();
      const Tone endTone = index_.ToneOf(end);
      if (ask_.rhyme != RhymeScheme::kNone) {
        const bool firstFree = slot == 0 && ask_.rhyme == RhymeScheme::kQuatrain;
        const int cls = index_.RhymeOf(end);
        if (RhymesAt(ask_.rhyme, slot) && !(firstFree && endTone == Tone::kOblique)) {
          if (!cls || !Level(endTone) || (b.rhyme && cls != b.rhyme)) {
            return false;
          } else {
            b.rhyme = cls;
            if (std::find(b.rhymeEnds.begin(), b.rhymeEnds.end(), end) != b.rhymeEnds.end())
              return false;
            b.rhymeEnds.push_back(end);
          }
        } else if (slot % 2 == 0 && !Oblique(endTone)) {
          return false;
        }
        const Tone second = index_.ToneOf(codes[1]);
        if (second == Tone::kLevel || second == Tone::kOblique) {
          const int start = SecondOf(slot, true) == second ? 1 : 0;
          if (b.start < 0)
            b.start = start;
          else if (b.start != start)
            return false;
        }
      }
      if (!Alternates(index_, codes)) return false;
      if (themed_) {
        for (int c = 0; c < n; ++c)
          themeWords += !(named && c == ask_.position) &&
                        std::find(ask_.themeWords.begin(), ask_.themeWords.end(),
                                  codes[static_cast<std::size_t>(c)]) != ask_.themeWords.end();
        const Meaning m = LineMeaning(index_, codes, named ? ask_.position : -1);
        for (std::size_t d = 0; d < sum.size(); ++d) sum[d] += m[d];
      }
    }
    score +=
        (themed_ ? kLongerRunThemed : kLongerRun) * static_cast<float>(std::max(0, b.count - 2));
    b.runPoem = index_.RunPoemOfPlace(ask_.length, b.place);
    poem_ = index_.RunPoemAt(ask_.length, b.runPoem);
    if (poem_.count == 0 || b.place < poem_.first) return false;
    b.pos = static_cast<int>(b.place - poem_.first);
    if (!index_.PlainPoem(poem_.poem)) return false;
    if (b.slot + b.count == ask_.slots && ((posMod4_ + b.count) % 4 == 0 || left_ == b.count))
      score += kClosing;
    if (b.slot == 0 && posMod4_ == 0) score += kOpening;
    if (poem_.count > 8) score += kLongPoem;
    if (themed_) {
      score += kThemeCosine * Cosine(sum, ask_.theme);
      const std::string_view title = index_.PoemAttribution(poem_.poem).title;
      // A title holding every character of the theme (送别 in 送别友人, 秋 and
      // 月 in 秋夜对月): one holding a single common one (山) says little.
      const bool titled =
          !themeChars_.empty() &&
          std::all_of(themeChars_.begin(), themeChars_.end(), [&](const std::string& c) {
            return title.find(c) != std::string_view::npos;
          });
      if (titled) {
        score += kThemeTitle;
      } else if (std::any_of(themeChars_.begin(), themeChars_.end(), [&](const std::string& c) {
                   return title.find(c) != std::string_view::npos;
                 })) {
        score += kThemeTitlePart;
      }
      score += kThemeWord * static_cast<float>(std::min(themeWords, kThemeWordsCounted));
    }
    b.score = score + kJitter * static_cast<float>(rng_.Uniform());
    return true;
  }

  // Whether b joins the plan: no overlap, the same rhyme and tone start,
  // no rhyme character twice, no line twice.
  bool Fits(const RunPlan& plan, const RunBlock& b) const {
    for (const RunBlock& o : plan.blocks) {
      if (b.slot < o.slot + o.count && o.slot < b.slot + b.count) return false;
      if (b.runPoem == o.runPoem) return false;
    }
    if (plan.rhyme && b.rhyme && plan.rhyme != b.rhyme) return false;
    if (plan.start >= 0 && b.start >= 0 && plan.start != b.start) return false;
    for (const RunBlock& o : plan.blocks)
      for (std::uint16_t e : b.rhymeEnds)
        if (std::find(o.rhymeEnds.begin(), o.rhymeEnds.end(), e) != o.rhymeEnds.end()) return false;
    return true;
  }

  static void Add(RunPlan& plan, const RunBlock& b) {
    plan.blocks.push_back(b);
    plan.score += b.score;
    if (b.rhyme) plan.rhyme = b.rhyme;
    if (b.start >= 0) plan.start = b.start;
  }

  const VerseIndex& index_;
  const RunAsk& ask_;
  SplitMix64& rng_;
  int names_;
  bool themed_;
  std::vector<std::string> themeChars_;
  std::size_t wider_ = 1;
  VerseIndex::RunPoem poem_;
  int posMod4_ = 0, left_ = 0;  // of the place last given to Place
  std::vector<RunBlock> blocks_;
};

}  // namespace

std::vector<RunPlan> FindRunPlans(const VerseIndex& index, const RunAsk& ask, SplitMix64& rng,
                                  std::size_t most) {
  return Search(index, ask, rng).Plans(most);
}

}  // namespace cangtou::poemsvc
