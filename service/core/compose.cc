#include "service/core/compose.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <utility>

#include "service/core/line_fallbacks.h"
#include "service/core/meaning.h"
#include "service/core/openers.h"
#include "service/core/plainness.h"
#include "service/core/posting_query.h"
#include "service/core/rhyme_plan.h"
#include "service/core/run_search.h"
#include "service/core/season.h"
#include "service/core/splitmix.h"
#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

namespace fmt = format;

using Rng = SplitMix64;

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

using Codes = std::array<std::uint16_t, 7>;

struct Chosen {
  Codes codes{};
  int secondOblique = -1;  // the real line's 2nd tone as filed (-1: not known)
  int length = 0;          // 0: none yet
  std::uint32_t line = 0;  // the real line it came from
  int fromLength = 0;
  int highlight = -1;
  LineSource source = LineSource::kVerbatim;
  Meaning meaning{};
  float score = 0;
  std::int64_t poem = -1;  // the source poem, when known beyond the line's own credit
  int run = -1;            // the plan's block it belongs to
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
  // A line with a character a modern reader stumbles over may stand in, when
  // the rung has no line without one (the fewest of them).
  bool allowOdd = true;
};

// How many candidates a line is chosen among, and how many of the best a
// reader's variety is drawn from.
constexpr std::size_t kCandidates = 4;
// A line fitted around a run is chosen among more: it must answer lines
// already fixed, not merely share the poem's drift.
constexpr std::size_t kCandidatesAroundRuns = 16;
// Asked for a theme, lines holding its words are few: more candidates, each
// range probed deeper.
constexpr std::size_t kCandidatesThemed = 48;
constexpr std::size_t kProbesThemed = 12;
// Plans of runs asked of the run search; the first few are fitted (ComposePoem).
constexpr std::size_t kPlans = 8;
// Name lines a run plan may leave without a regulated line of their own.
constexpr std::size_t kUnfitAllowed = 1;
constexpr std::size_t kProbesPerRange = 4;
// When every probe clashed: look again, this much harder, before giving
// the rung up (a small range may hold a fitting line the probes missed).
constexpr std::size_t kProbesWhenScarce = 48;
constexpr std::size_t kBestShare = 3;
// Around a run, the best line: blind readers preferred it to a draw among
// the best three (+0.16 over 80 names). Asked again, a name still varies
// by its runs. The first line is still drawn, so that names of one
// surname do not all open alike: readers could not tell the two apart.
constexpr std::size_t kBestShareAroundRuns = 1;
constexpr int kTopicsBeforeSettling = 3;
constexpr float kFarBelowBest = 0.3f;
constexpr float kOtherTonePenalty = 0.3f;
// Per unit of Plainness (plainness.h): among lines about as near the poem,
// the one of common characters; a tenfold rarer line loses about as much
// as a line a little further from the poem.
constexpr float kPlainWeight = 0.2f;
// Asked for a theme: per word of it a fitted line holds (ThemeWords, which
// the run search counts too), up to
// kThemeWordsCounted, so a reader hears the theme in the fitted lines too.
constexpr float kThemeWordBonus = 0.3f;
constexpr int kThemeWordsCounted = 3;
constexpr std::size_t kThemeWords = 24;
constexpr float kThemeWeight = 1.5f;
constexpr float kSlotAimWeight = 2.f;
constexpr int kEchoCharacters = 3;
// A line naming another season than the poem's (season.h): worse than a
// line a little further from the poem, so it stands only where no other does.
constexpr float kSeasonClashPenalty = 0.5f;

// What one request looks up once for all the composers of its plans.
struct RequestLookups {
  RequestLookups(const VerseIndex& index, const PoemRequest& req)
      : theme(ThemeMeaning(index, req.theme)),
        themeWords(
            ThemeWords(index, std::u32string_view(req.theme).substr(0, kThemeLength), kThemeWords)),
        seasonSigns(SeasonSignsOf(index)) {
    std::vector<std::uint16_t> themeCodes;
    for (char32_t c : std::u32string_view(req.theme).substr(0, kThemeLength))
      themeCodes.push_back(index.FormsOf(c).primary);
    themeSeasons = SeasonsOf(seasonSigns, themeCodes, -1);
  }
  std::vector<RunPlan> plans;  // found by the first composer
  Meaning theme{};             // all zeros without a theme
  std::vector<std::uint16_t> themeWords;  // the theme's characters and those nearest it
  SeasonSigns seasonSigns;
  Seasons themeSeasons = 0;  // the seasons the theme names
};

class Composer {
 public:
  // rank: which of the plans that leave every name line its own regulated
  // line to take (0: the first, as drawn); see ComposePoem.
  // shared: the request's lookups; the first composer fills in its plans.
  Composer(const VerseIndex& index, const PoemRequest& req, std::uint64_t seed,
           RequestLookups& shared, int rank = 0)
      : index_(index),
        req_(req),
        length_(req.lineLength == 5 ? 5 : 7),
        rng_{MixedSeed(seed, index, req)},
        theme_(shared.theme),
        themeWords_(shared.themeWords),
        seasonSigns_(shared.seasonSigns),
        themeSeasons_(shared.themeSeasons),
        plans_(shared.plans),
        rank_(rank) {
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
    hasTheme_ = Dot(theme_, theme_) > 0;
  }

  // Chooses every line; Result() then gives the poem.
  void Compose() {
    const std::size_t count = std::max<std::size_t>(req_.name.size(), 4);
    names_.assign(count, CharForms{});
    shown_.assign(count, 0);
    for (std::size_t i = 0; i < req_.name.size(); ++i) {
      names_[i] = index_.FormsOf(req_.name[i]);
      shown_[i] = names_[i].primary;
      for (std::uint16_t g : Forms(names_[i]))
        if (InGb2312(g) && index_.ToUnicode(g) == req_.name[i]) shown_[i] = g;
    }
    for (const CharForms& f : names_)
      for (std::uint16_t g : Forms(f)) nameCodes_.push_back(g);

    rhymes_.assign(count, false);
    for (std::size_t i = 0; i < count; ++i) rhymes_[i] = RhymesAt(req_.rhyme, static_cast<int>(i));
    chosen_.assign(count, Chosen{});
    PlanRuns(count);
    const RhymePlan rhymePlan = PlanRhyme(count);
    const int rhyme = rhymePlan.rhyme;
    std::vector<Want> wants = SchemeWants(req_.rhyme, count, rhyme);
    if (req_.rhyme != RhymeScheme::kNone) {
      const bool startOblique = rhymePlan.start == Start::kOpen
                                    ? ChooseStart(index_, RhymeAskOf(count), rhyme, rng_)
                                    : rhymePlan.start == Start::kOblique;
      for (std::size_t i = 0; i < count; ++i) wants[i].second = SecondOf(i, startOblique);
    }

    for (const Chosen& c : chosen_)
      if (c.length)
        for (std::size_t d = 0; d < target_.size(); ++d) target_[d] += c.meaning[d];
    bool first = true;
    for (std::size_t i : Order()) {
      if (chosen_[i].length) continue;  // a run's line
      if (std::exchange(first, false) && rhymePlan.eitherStart && i < req_.name.size()) {
        // Either start serves the name as well: the scarcest character takes
        // any of its lines, and the pattern starts from the one it took.
        Want free = wants[i];
        free.second = Tone::kUnknown;
        chosen_[i] = ForName(i, free);
        if (chosen_[i].secondOblique >= 0) {
          const bool startOblique =
              (SecondOf(i, true) == Tone::kOblique) == (chosen_[i].secondOblique == 1);
          for (std::size_t j = 0; j < wants.size(); ++j)
            wants[j].second = SecondOf(j, startOblique);
        }
      } else {
        chosen_[i] = i < req_.name.size() ? ForName(i, wants[i]) : Completing(i, wants[i]);
      }
      if (chosen_[i].length) {
        for (std::size_t d = 0; d < target_.size(); ++d) target_[d] += chosen_[i].meaning[d];
      }
    }

    // How well the lines fitted around the runs join them: their mean
    // score (the cosine with the poem so far and the run poem's own line).
    int fitted = 0;
    for (std::size_t i = 0; i < req_.name.size(); ++i)
      if (plan_ && chosen_[i].run < 0 && chosen_[i].length) {
        fit_ += chosen_[i].score;
        ++fitted;
      }
    if (fitted) fit_ /= static_cast<float>(fitted);
    rhyme_ = rhyme;
  }

  // The poem Compose chose, with its credits: built only for the composer
  // whose poem is given, since each line copies its poet and title.
  Poem Result() const {
    Poem poem;
    poem.rhymeGroup = std::string(RhymeClassName(rhyme_));
    for (const Chosen& c : chosen_) poem.lines.push_back(ToLine(c));
    if (plan_) Credit(poem);
    return poem;
  }

 private:
  RhymeAsk RhymeAskOf(std::size_t count) const {
    return {.length = length_,
            .position = position_,
            .scheme = req_.rhyme,
            .lines = count,
            .names = std::span<const CharForms>(names_.data(), req_.name.size())};
  }

  // The rhyme class and tone start: a run plan's where it fixes them, else
  // the name's (rhyme_plan.h).
  RhymePlan PlanRhyme(std::size_t count) {
    if (req_.rhyme == RhymeScheme::kNone) return {};
    RhymePlan out = plan_ && plan_->rhyme ? RhymePlan{.rhyme = plan_->rhyme}
                                          : ChooseRhyme(index_, RhymeAskOf(count), rng_);
    if (plan_ && plan_->start >= 0) {
      out.start = plan_->start == 1 ? Start::kOblique : Start::kLevel;
      out.eitherStart = false;
    }
    return out;
  }

  bool AtTail() const { return position_ == length_ - 1; }

  // Runs of one real poem where the name allows (run_search.h): their lines
  // are set first, and the rest of the poem is fitted around them.
  void PlanRuns(std::size_t count) {
    // The search runs once per request: the later plan trials reuse it.
    if (rank_ == 0) plans_ = FindRunPlans(index_, RunAskFor(count), rng_, kPlans);
    const std::vector<RunPlan>& plans = plans_;
    if (plans.empty()) return;
    // The first plan (best first) leaving the fewest name lines that cannot
    // keep its pattern: at the tail or in the middle the name's characters
    // fix their lines' tones, and a plan against them would break lines.
    std::size_t fewest = ~std::size_t{0};
    int rank = rank_;
    for (const RunPlan& p : plans) {
      const std::size_t unfit = Unfit(p, count);
      if (unfit < fewest && rank_ == 0) {
        fewest = unfit;
        plan_ = p;
      }
      if (unfit == 0 && rank-- == 0) {
        fewest = 0;
        plan_ = p;
        break;
      }
    }
    // A later rank that does not exist: nothing to try.
    if (rank_ > 0 && rank >= 0) {
      rankMissing_ = true;
      plan_.reset();
      return;
    }
    // A run is worth a broken line at the head, where the name's characters
    // leave a line's tones free; at the tail or in the middle they fix them,
    // and a plan that breaks a name line would break it for every such name.
    if (fewest > kUnfitAllowed || (fewest > 0 && position_ != 0)) plan_.reset();
    if (!plan_) return;
    slotAim_.assign(count, Meaning{});
    for (std::size_t b = 0; b < plan_->blocks.size(); ++b) {
      const RunBlock& block = plan_->blocks[b];
      const auto poem = index_.RunPoemAt(length_, block.runPoem);
      // The poem's own lines in the places around the run: what the fitted
      // lines there should be like.
      for (int slot = 0; slot < static_cast<int>(count); ++slot) {
        const int pos = block.pos + slot - block.slot;
        if ((slot >= block.slot && slot < block.slot + block.count) || pos < 0 ||
            pos >= static_cast<int>(poem.count) || std::abs(slot - block.slot) > 3)
          continue;
        std::uint16_t buf[7];
        const auto codes = index_.LineCodes(
            length_, index_.RunLine(length_, poem.first + static_cast<std::uint32_t>(pos)), buf);
        const Meaning m = LineMeaning(index_, codes, position_);
        for (std::size_t d = 0; d < m.size(); ++d)
          slotAim_[static_cast<std::size_t>(slot)][d] += m[d];
      }
      for (int k = 0; k < block.count; ++k) {
        const auto slot = static_cast<std::size_t>(block.slot + k);
        Chosen c;
        c.line = index_.RunLine(length_, block.place + static_cast<std::uint32_t>(k));
        std::uint16_t buf[7];
        const auto codes = index_.LineCodes(length_, c.line, buf);
        std::copy(codes.begin(), codes.end(), c.codes.begin());
        c.length = length_;
        c.fromLength = length_;
        c.poem = poem.poem;
        c.run = static_cast<int>(b);
        c.meaning =
            LineMeaning(index_, std::span<const std::uint16_t>(c.codes.data(), codes.size()),
                        slot < req_.name.size() ? position_ : -1);
        chosen_[slot] = slot < req_.name.size() ? Named(slot, c) : c;
      }
    }
  }

  // What the run search is asked for this request.
  RunAsk RunAskFor(std::size_t count) const {
    RunAsk ask;
    ask.length = length_;
    ask.position = position_;
    ask.slots = static_cast<int>(count);
    ask.rhyme = req_.rhyme;
    for (std::size_t i = 0; i < req_.name.size(); ++i) {
      std::vector<std::uint16_t> forms;
      for (std::uint16_t g : Forms(names_[i])) forms.push_back(g);
      // A character without a GBK form has no line of its own: no run holds it.
      if (forms.empty()) forms.push_back(0);
      ask.forms.push_back(std::move(forms));
    }
    ask.theme = theme_;
    ask.themeText = req_.theme.substr(0, kThemeLength);
    ask.themeWords = themeWords_;
    return ask;
  }

  // How many name lines a plan leaves have no regulated line of their own
  // that keeps the plan's rhyme and tone start.
  std::size_t Unfit(const RunPlan& plan, std::size_t count) const {
    if (req_.rhyme == RhymeScheme::kNone || plan.start < 0) return 0;
    std::size_t unfit = 0;
    std::vector<bool> covered(count, false);
    for (const RunBlock& b : plan.blocks)
      for (int k = 0; k < b.count; ++k) covered[static_cast<std::size_t>(b.slot + k)] = true;
    for (std::size_t i = 0; i < req_.name.size(); ++i) {
      if (covered[i] || !names_[i].primary) continue;
      const bool rhymes = RhymesAt(req_.rhyme, static_cast<int>(i)) && !AtTail();
      const bool firstFree = i == 0 && req_.rhyme == RhymeScheme::kQuatrain && !AtTail();
      const int second = Flag(SecondOf(i, plan.start == 1));
      bool fits = false;
      for (std::uint16_t g : Forms(names_[i])) {
        const auto list = index_.Postings(length_, position_, g);
        if (AtTail()) {
          fits = !Run(list, true, false, second).empty() || !Run(list, true, true, second).empty();
        } else if (rhymes) {
          const Rung rung{0, 0, second, plan.rhyme};
          Runs runs;
          if (RunsOf(list, rung, runs))
            for (int topic = 0; topic < fmt::kTopicCount && !fits; ++topic)
              ForEachRange(runs, rung, topic, [&](std::span<const std::uint32_t>) { fits = true; });
          fits = fits || (firstFree && !Run(list, true, true, second).empty());
        } else {
          fits =
              !Run(list, true, i % 2 == 0 && req_.rhyme == RhymeScheme::kQuatrain, second).empty();
        }
        if (fits) break;
      }
      unfit += !fits;
    }
    return unfit;
  }

  // The poem's runs, credited once each to the poem they come from.
  void Credit(Poem& poem) const {
    for (std::size_t b = 0; b < plan_->blocks.size(); ++b) {
      const RunBlock& block = plan_->blocks[b];
      const auto a = index_.PoemAttribution(index_.RunPoemAt(length_, block.runPoem).poem);
      PoemRun run;
      run.first = block.slot;
      run.count = block.count;
      run.from = block.pos + 1;
      run.poem = std::int64_t{index_.RunPoemAt(length_, block.runPoem).poem} + 1;
      run.author = a.author;
      run.dynasty = a.dynasty;
      run.title = a.title;
      poem.runs.push_back(std::move(run));
    }
  }

  // A line for a name character from the poems standing beside a run's in
  // the corpus by the same poet (the other poems of one title, of one
  // journey, of one exchange): they share its occasion and its voice, so
  // they read with the run better than a line found by meaning alone.
  bool Sibling(std::size_t slot, const Want& w, Chosen& out) {
    constexpr std::uint32_t kNearby = 300;  // run poems either side of the run's
    constexpr std::size_t kLooks = 64;
    if (!plan_ || !names_[slot].primary) return false;
    // The nearest run's poem.
    const RunBlock* anchor = &plan_->blocks[0];
    for (const RunBlock& b : plan_->blocks)
      if (std::abs(b.slot - static_cast<int>(slot)) <
          std::abs(anchor->slot - static_cast<int>(slot)))
        anchor = &b;
    const std::uint32_t poems = index_.RunPoemCount(length_);
    if (poems == 0) return false;
    const std::uint32_t lo = anchor->runPoem > kNearby ? anchor->runPoem - kNearby : 0;
    const std::uint32_t hi = std::min(poems - 1, anchor->runPoem + kNearby);
    const std::uint32_t placeLo = index_.RunPoemAt(length_, lo).first;
    const auto last = index_.RunPoemAt(length_, hi);
    const std::uint32_t placeHi = last.first + last.count;
    const std::uint32_t author = index_.AuthorKey(index_.RunPoemAt(length_, anchor->runPoem).poem);
    // Offset 0 is the empty string: no poet named, no siblings.
    if (author == 0 || author == UINT32_MAX) return false;
    const bool firstFree = FirstMayEndOblique(slot, w);
    const Meaning aim = Aim(slot);
    const Seasons poemSeasons = PoemSeasons();
    std::vector<Chosen> found;
    for (std::uint16_t g : Forms(names_[slot])) {
      const auto list = index_.RunPostings(length_, position_, g);
      auto from = std::lower_bound(list.begin(), list.end(), placeLo);
      auto to = std::lower_bound(from, list.end(), placeHi);
      for (std::size_t k = 0; from + static_cast<std::ptrdiff_t>(k) < to && k < kLooks; ++k) {
        const std::uint32_t place = from[static_cast<std::ptrdiff_t>(k)];
        const std::uint32_t r = index_.RunPoemOfPlace(length_, place);
        if (r == anchor->runPoem) continue;
        const std::uint32_t poem = index_.RunPoemAt(length_, r).poem;
        if (index_.AuthorKey(poem) != author || !index_.PlainPoem(poem))
          continue;
        Chosen c;
        c.line = index_.RunLine(length_, place);
        std::uint16_t buf[7];
        const auto codes = index_.LineCodes(length_, c.line, buf);
        if (codes.size() != static_cast<std::size_t>(length_)) continue;
        std::copy(codes.begin(), codes.end(), c.codes.begin());
        if (!Fits(slot, w, firstFree, c.codes)) continue;
        c.length = length_;
        c.fromLength = length_;
        c.poem = poem;
        c.meaning = LineMeaning(index_, codes, position_);
        // (Asked for a theme, siblings are not sought: no theme bonus here.)
        c.score = Cosine(c.meaning, aim) + kPlainWeight * Plainness(index_, codes, position_);
        if (SeasonsClash(SeasonsOf(seasonSigns_, codes, position_), poemSeasons))
          c.score -= kSeasonClashPenalty;
        found.push_back(c);
      }
    }
    if (found.empty()) return false;
    const std::size_t n = std::min(found.size(), kBestShare);
    std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(n), found.end(),
                      [](const Chosen& x, const Chosen& y) { return x.score > y.score; });
    std::size_t pool = n;
    while (pool > 1 && found[pool - 1].score < found[0].score - kFarBelowBest) --pool;
    out = found[rng_.Below(pool)];
    return true;
  }

  // What the theme's words in a line are worth (0 without a theme).
  float ThemeBonus(std::span<const std::uint16_t> codes, int skip) const {
    int words = 0;
    for (std::size_t k = 0; k < codes.size(); ++k)
      words += static_cast<int>(k) != skip &&
               std::find(themeWords_.begin(), themeWords_.end(), codes[k]) != themeWords_.end();
    return kThemeWordBonus * static_cast<float>(std::min(words, kThemeWordsCounted));
  }

  // Whether a real line keeps what line `slot` asks: its end (rhyme and
  // tone, or an oblique end for a free first line), the 2nd character's
  // tone, characters a reader knows, and no clash with the lines chosen.
  bool Fits(std::size_t slot, const Want& w, bool firstFree, const Codes& codes) const {
    const auto n = static_cast<std::size_t>(length_);
    const std::uint16_t end = codes[n - 1];
    const Tone endTone = index_.ToneOf(end);
    const bool obliqueFirst = firstFree && endTone == Tone::kOblique;
    if (w.rhyme && !obliqueFirst && index_.RhymeOf(end) != w.rhyme) return false;
    if (!obliqueFirst && w.end != Tone::kUnknown && !ToneFits(endTone, w.end)) return false;
    if (!ToneFits(index_.ToneOf(codes[1]), w.second)) return false;
    if (!Alternates(index_, std::span<const std::uint16_t>(codes.data(), n))) return false;
    for (std::size_t k = 0; k < n; ++k)
      if (static_cast<int>(k) != position_ && !InGb2312(codes[k])) return false;
    return !Clashes(codes, slot);
  }

  static Tone SecondOf(std::size_t i, bool startOblique) {
    return poemsvc::SecondOf(static_cast<int>(i), startOblique);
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
  std::array<int, fmt::kTopicCount> TopicOrder(std::size_t slot) {
    std::array<int, fmt::kTopicCount> order;
    std::iota(order.begin(), order.end(), 0);
    Meaning aim = Aim(slot);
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
  Meaning Aim(std::size_t slot) const {
    Meaning aim = target_;
    // Where a run's poem has a line of its own in this place, lines like
    // it: the poet's line answered the run, so one of its kind may too.
    if (slot < slotAim_.size())
      for (std::size_t d = 0; d < aim.size(); ++d) aim[d] += kSlotAimWeight * slotAim_[slot][d];
    if (hasTheme_)
      for (std::size_t d = 0; d < aim.size(); ++d) aim[d] += kThemeWeight * theme_[d];
    return aim;
  }

  // The seasons the lines chosen so far and the theme name. The name's own
  // character names none: the name chose it (柳 of a surname, 荷 of 荷锄).
  Seasons PoemSeasons() const {
    Seasons out = themeSeasons_;
    for (std::size_t i = 0; i < chosen_.size(); ++i)
      if (chosen_[i].length)
        out |= SeasonsOf(seasonSigns_,
                         std::span<const std::uint16_t>(chosen_[i].codes.data(),
                                                        static_cast<std::size_t>(length_)),
                         i < req_.name.size() ? position_ : -1);
    return out;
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
    std::array<Chosen, kCandidatesThemed> found;
    const std::size_t wanted = hasTheme_ ? kCandidatesThemed
                               : plan_   ? kCandidatesAroundRuns
                                         : kCandidates;
    std::size_t n = 0;
    const auto list = src.key ? index_.Postings(src.fromLength, src.position, src.key)
                              : index_.Filler(src.fromLength);
    // A rung with no line at all is left after a few binary searches.
    Runs runs;
    if (!RunsOf(list, rung, runs)) return false;
    const std::uint32_t shi = index_.shiLineCount(src.fromLength);
    const Tone putTone = src.put ? index_.ToneOf(src.put) : Tone::kUnknown;
    const Meaning aim = Aim(slot);
    const float aimNorm = std::sqrt(Dot(aim, aim));
    const bool aimed = aimNorm > 0;
    const auto order = TopicOrder(slot);
    const Seasons poemSeasons = PoemSeasons();
    Chosen oddFallback;
    int oddCount = 0;
    for (std::size_t probes : {hasTheme_ ? kProbesThemed : kProbesPerRange, kProbesWhenScarce}) {
      int topicsWithLines = 0;
      for (int topic : order) {
        bool any = false;
        ForEachRange(runs, rung, topic, [&](std::span<const std::uint32_t> range) {
          // The shi come first in each range (lower line numbers).
          auto shiEnd = std::lower_bound(
              range.begin(), range.end(), shi,
              [](std::uint32_t p, std::uint32_t limit) { return (p & fmt::kLineMask) < limit; });
          if (shiEnd != range.begin())
            range = range.first(static_cast<std::size_t>(shiEnd - range.begin()));
          const std::size_t step = std::max<std::size_t>(1, range.size() / probes);
          const std::size_t start = rng_.Below(range.size());
          for (std::size_t k = 0; k < probes && k < range.size() && n < wanted; ++k) {
            const std::uint32_t line = range[(start + k * step) % range.size()] & fmt::kLineMask;
            std::uint16_t buf[7];
            const auto codes = index_.LineCodes(src.fromLength, line, buf);
            if (codes.empty()) continue;
            Chosen c;
            std::copy(codes.end() - length_, codes.end(), c.codes.begin());
            const bool sameTone =
                ToneFits(index_.ToneOf(c.codes[static_cast<std::size_t>(position_)]), putTone);
            // A lent line must not leave half a word behind (君王 → 李王).
            if (src.put && position_ == 0 && src.fromLength == length_ &&
                kStandAloneOpeners.find(index_.ToUnicode(c.codes[0])) !=
                    std::u32string_view::npos &&
                !OpensStandAlone(index_.ToUnicode(c.codes[0]), index_.ToUnicode(c.codes[1])))
              continue;
            if (src.put) c.codes[static_cast<std::size_t>(position_)] = src.put;
            if (Clashes(c.codes, slot)) continue;
            c.length = length_;
            c.line = line;
            if (src.fromLength == length_)
              c.secondOblique =
                  fmt::ClassOf(range[(start + k * step) % range.size()]).secondOblique;
            c.fromLength = src.fromLength;
            c.source = src.kind;
            const bool nameLine = slot < req_.name.size();
            int odd = 0;
            for (int k2 = 0; k2 < length_; ++k2)
              odd += !(nameLine && k2 == position_) &&
                     !InGb2312(c.codes[static_cast<std::size_t>(k2)]);
            if (odd) {
              // A character a modern reader stumbles over: only when the
              // rung has no line without one, and the fewest of them.
              if (src.allowOdd && (!oddFallback.length || odd < oddCount)) {
                oddFallback = c;
                oddCount = odd;
              }
              continue;
            }
            any = true;
            const std::span<const std::uint16_t> shown(c.codes.data(),
                                                       static_cast<std::size_t>(length_));
            c.meaning = LineMeaning(index_, shown, nameLine ? position_ : -1);
            // The cosine, with the aim's length taken once per call.
            const float norm = std::sqrt(Dot(c.meaning, c.meaning));
            c.score = aimed && norm > 0 ? Dot(c.meaning, aim) / (norm * aimNorm) : 0.f;
            if (src.preferSameTone && !sameTone) c.score -= kOtherTonePenalty;
            c.score += kPlainWeight * Plainness(index_, shown, nameLine ? position_ : -1);
            c.score += ThemeBonus(shown, nameLine ? position_ : -1);
            if (SeasonsClash(SeasonsOf(seasonSigns_, shown, nameLine ? position_ : -1), poemSeasons))
              c.score -= kSeasonClashPenalty;
            found[n++] = c;
          }
        });
        topicsWithLines += any;
        if (n == wanted || (n > 0 && topicsWithLines >= kTopicsBeforeSettling)) break;
      }
      if (n > 0) break;
    }
    if (n == 0 && oddFallback.length) {
      const std::span<const std::uint16_t> shown(oddFallback.codes.data(),
                                                 static_cast<std::size_t>(length_));
      oddFallback.meaning = LineMeaning(index_, shown, slot < req_.name.size() ? position_ : -1);
      out = oddFallback;
      return true;
    }
    if (n == 0) return false;
    // Best first (a handful: insertion sort).
    for (std::size_t i = 1; i < n; ++i)
      for (std::size_t j = i; j > 0 && found[j].score > found[j - 1].score; --j)
        std::swap(found[j], found[j - 1]);
    // A gatha's or a word game's line (plain_verse.h) only when no other
    // serves: the best few are looked at, each not plain one sent last.
    for (std::size_t i = 0, looked = 0; i < n && looked < n; ++looked) {
      if (index_.PlainPoem(index_.PoemOf(found[i].fromLength, found[i].line))) {
        if (++i >= kBestShare) break;
        continue;
      }
      std::rotate(found.begin() + static_cast<std::ptrdiff_t>(i),
                  found.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  found.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Among the best few, but never one that falls well below the best.
    std::size_t pool = std::min(n, plan_ && slot != 0 ? kBestShareAroundRuns : kBestShare);
    while (pool > 1 && found[pool - 1].score < found[0].score - kFarBelowBest) --pool;
    out = found[rng_.Below(pool)];
    return true;
  }

  // A real line with the character itself beats any of the fallbacks as
  // long as it keeps the line's end; the order is line_fallbacks.h's.
  Chosen ForName(std::size_t slot, const Want& want) {
    const CharForms& forms = names_[slot];
    // No GBK form at all: the page could not show the character, so the
    // line is an ordinary completing one.
    if (!forms.primary) return Completing(slot, want);
    // At the tail the character is the line's end: the tone pattern is left.
    const Want w = AtTail() ? Want{.second = want.second} : want;
    Chosen c;
    // Asked for a theme, the theme's lines come before the run poet's own.
    if (!hasTheme_ && Sibling(slot, w, c)) return Named(slot, c);
    const bool firstFree = FirstMayEndOblique(slot, w);
    const Want oblique{.rhyme = 0, .end = Tone::kOblique, .second = w.second};
    const bool obliqueEarly = firstFree && ObliqueFirstForVariety(forms);
    // A line that rhymes keeps its end before all; one that does not keeps
    // the character's own words first (line_fallbacks.h).
    const std::span<const Fallback> steps =
        w.rhyme || firstFree ? std::span<const Fallback>(kNameLineFallbacks)
                             : std::span<const Fallback>(kUnrhymedNameLineFallbacks);
    for (const Fallback& step : steps) {
      if ((step.ending == Fallback::kOblique && !firstFree) ||
          (step.ending == Fallback::kObliqueEarly && !obliqueEarly))
        continue;
      const Want& asked = step.ending == Fallback::kAsked ? w : oblique;
      if (TryFallback(slot, asked, step, c)) return Named(slot, c);
    }
    return c;
  }

  // One step of the fallbacks: whether it found a line.
  bool TryFallback(std::size_t slot, const Want& w, const Fallback& step, Chosen& c) {
    switch (step.from) {
      case Fallback::kOwnLines:
        return OwnLines(slot, w, step, c);
      case Fallback::kTrimmed:
        return Trimmed(slot, w, step, c);
      case Fallback::kDonors:
      case Fallback::kAnyLine:
        return Adapted(slot, w, step, c);
    }
    return false;
  }

  // A real line with the character, or another form of it, in place: the
  // primary form on every rung the step allows, then each variant.
  bool OwnLines(std::size_t slot, const Want& w, const Fallback& step, Chosen& c) {
    const CharForms& forms = names_[slot];
    std::array<Rung, 10> ladder;
    // Plain ints, not a structured binding: the lambda below captures them.
    const auto rungs = StepRungs(w, step, ladder);
    const int from = rungs.first, to = rungs.second;
    const bool odd = step.odd == Fallback::kOddLast;
    auto tryRungs = [&](const Source& src) {
      for (int k = from; k < to; ++k)
        if (Choose(slot, src, ladder[static_cast<std::size_t>(k)], c)) return true;
      return false;
    };
    if (tryRungs(
            {.fromLength = length_, .key = forms.primary, .position = position_, .allowOdd = odd}))
      return true;
    for (std::uint16_t v : forms.variants)
      if (v && tryRungs({.fromLength = length_,
                         .key = v,
                         .position = position_,
                         .put = forms.primary,
                         .kind = LineSource::kVariant,
                         .allowOdd = odd}))
        return true;
    return false;
  }

  // The rungs [from, to) of w's ladder a step walks: those that keep the
  // line's end, or the rest.
  static std::pair<int, int> StepRungs(const Want& w, const Fallback& step,
                                       std::array<Rung, 10>& ladder) {
    const int rungs = Ladder(w, ladder);
    const int keep = KeepEnd(w, ladder, rungs);
    return step.rungs == Fallback::kKeepingEnd ? std::pair{0, keep} : std::pair{keep, rungs};
  }

  bool FirstMayEndOblique(std::size_t slot, const Want& w) const {
    return slot == 0 && req_.rhyme == RhymeScheme::kQuatrain && !AtTail() && w.end == Tone::kLevel;
  }

  // Whether the first line tries its oblique-ending lines first: only for a
  // character with fewer than kFewRhymingLines level-ending lines, and then
  // as often as such lines are among all of its lines.
  bool ObliqueFirstForVariety(const CharForms& forms) {
    constexpr std::size_t kFewRhymingLines = 3;
    std::size_t level = 0, oblique = 0;
    for (std::uint16_t g : Forms(forms)) {
      const auto list = index_.Postings(length_, position_, g);
      for (bool regulated : {true, false}) {
        level += Run(list, regulated, false, -1).size();
        oblique += Run(list, regulated, true, -1).size();
      }
    }
    return level < kFewRhymingLines && oblique > 0 && rng_.Below(level + oblique) >= level;
  }

  // The rungs of a ladder that keep the line's end: its first ones.
  static int KeepEnd(const Want& w, const std::array<Rung, 10>& ladder, int rungs) {
    int keep = 0;
    while (keep < rungs && ladder[static_cast<std::size_t>(keep)].rhyme == w.rhyme &&
           ladder[static_cast<std::size_t>(keep)].oblique == Flag(w.end))
      ++keep;
    return keep;
  }

  // For 5-character lines, the last five characters of a 7-character line:
  // its 4th character becomes the 2nd, of the opposite tone in a regulated
  // line.
  bool Trimmed(std::size_t slot, const Want& w, const Fallback& step, Chosen& c) {
    if (length_ != 5) return false;
    Want flipped = w;
    if (w.second != Tone::kUnknown)
      flipped.second = w.second == Tone::kLevel ? Tone::kOblique : Tone::kLevel;
    std::array<Rung, 10> ladder;
    const auto [from, to] = StepRungs(flipped, step, ladder);
    const bool odd = step.odd == Fallback::kOddLast;
    for (int k = from; k < to; ++k)
      for (std::uint16_t g : Forms(names_[slot]))
        if (Choose(slot,
                   {.fromLength = 7,
                    .key = g,
                    .position = position_ + 2,
                    .put = names_[slot].primary,
                    .kind = LineSource::kTrimmed,
                    .allowOdd = odd},
                   ladder[static_cast<std::size_t>(k)], c))
          return true;
    return false;
  }

  // The name's character as the reader typed it when it is a standard one
  // (於 stays 於, though its lines are filed under 于); else the form the
  // lines are filed under (張 shows as 张).
  Chosen Named(std::size_t slot, Chosen c) const {
    c.highlight = position_;
    c.codes[static_cast<std::size_t>(position_)] = shown_[slot];
    return c;
  }

  // A real line with the character put in place: a line of one of its
  // donors (a same-meaning variant, a kindred character of its radical and
  // gloss, or one of the same syllable and tone: donors.h); or any line, preferring
  // one whose own character there has the same tone (at the tail one whose
  // end also shares the character's rhyme class).
  bool Adapted(std::size_t slot, const Want& want, const Fallback& step, Chosen& c) {
    const std::uint16_t g = names_[slot].primary;
    std::array<Rung, 10> ladder;
    const Want w = AtTail() ? Want{.rhyme = index_.RhymeOf(g), .second = want.second} : want;
    const auto [from, to] = StepRungs(w, step, ladder);
    const bool odd = step.odd == Fallback::kOddLast;
    for (int k = from; k < to; ++k) {
      const Rung& rung = ladder[static_cast<std::size_t>(k)];
      if (step.from == Fallback::kAnyLine) {
        if (position_ == 0 && StandAloneLender(slot, g, rung, odd, c)) return true;
        if (Choose(slot,
                   {.fromLength = length_,
                    .key = 0,
                    .position = position_,
                    .put = g,
                    .kind = LineSource::kAdapted,
                    .preferSameTone = true,
                    .allowOdd = odd},
                   rung, c))
          return true;
        continue;
      }
      for (std::uint16_t d : index_.DonorsOf(g)) {
        // Off the head a line's tones are fixed: a donor of the other tone
        // would break them (the head's is free).
        if (position_ != 0 && !ToneFits(index_.ToneOf(d), index_.ToneOf(g))) continue;
        if (Choose(slot,
                   {.fromLength = length_,
                    .key = d,
                    .position = position_,
                    .put = g,
                    .kind = LineSource::kAdapted,
                    .allowOdd = odd},
                   rung, c))
          return true;
      }
    }
    return false;
  }

  // At the head, a line that opens on a word standing alone (openers.h)
  // reads on with the name in its place. A few such openers, from a random
  // one, each with many lines.
  bool StandAloneLender(std::size_t slot, std::uint16_t g, const Rung& rung, bool allowOdd,
                        Chosen& c) {
    constexpr std::u32string_view kOpeners = kStandAloneOpeners;
    constexpr std::size_t kTries = 4;
    const std::size_t from = rng_.Below(kOpeners.size());
    for (std::size_t k = 0; k < kTries; ++k) {
      const char32_t opener = kOpeners[(from + k * 7) % kOpeners.size()];
      const std::uint16_t d = index_.FormsOf(opener).primary;
      if (d && Choose(slot,
                      {.fromLength = length_,
                       .key = d,
                       .position = 0,
                       .put = g,
                       .kind = LineSource::kAdapted,
                       .allowOdd = allowOdd},
                      rung, c))
        return true;
    }
    return false;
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
      // A run's line is credited to the run's poem, which may not be the
      // first poem the index found the line in.
      const std::uint32_t poem =
          c.poem >= 0 ? static_cast<std::uint32_t>(c.poem) : index_.PoemOf(c.fromLength, c.line);
      const auto a = index_.PoemAttribution(poem);
      line.author = a.author;
      line.dynasty = a.dynasty;
      line.title = a.title;
      if (poem != UINT32_MAX) line.poem = std::int64_t{poem} + 1;
    }
    line.run = c.run;
    return line;
  }

  const VerseIndex& index_;
  const PoemRequest& req_;
  int length_;
  int position_ = 0;
  Rng rng_;
  const Meaning& theme_;  // the request's theme, all zeros without one
  bool hasTheme_ = false;
  const std::vector<std::uint16_t>& themeWords_;  // the theme's characters and those nearest it
  const SeasonSigns& seasonSigns_;
  const Seasons themeSeasons_;  // the seasons the theme names
  Meaning target_{};                              // the sum of the chosen lines' vectors
  std::vector<CharForms> names_;
  std::vector<std::uint16_t> shown_;  // per name character, the form its line shows
  std::vector<std::uint16_t> nameCodes_;
  std::vector<bool> rhymes_;
  std::vector<Chosen> chosen_;
  std::optional<RunPlan> plan_;
  std::vector<Meaning> slotAim_;  // per line, the run poem's own line there (see Aim)
  std::vector<RunPlan>& plans_;
  int rank_ = 0;
  bool rankMissing_ = false;  // fewer plans than rank_ + 1 fit the name
  float fit_ = 0;
  int rhyme_ = 0;  // the rhyme class chosen

 public:
  bool RankMissing() const { return rankMissing_; }
  bool Planned() const { return plan_.has_value(); }
  float Fit() const { return fit_; }
};

}  // namespace

// The name's first few plans of runs, each with its lines fitted around it:
// the poem whose fitted lines best join their run. A run chosen alone may
// leave a rare character only lines that answer it badly, while another
// run nearly as good suits one of them.
Poem ComposePoem(const VerseIndex& index, const PoemRequest& request) {
  constexpr int kPlansTried = 4;
  const std::uint64_t seed = request.seed ? *request.seed : FreshSeed();
  RequestLookups shared(index, request);
  Composer first(index, request, seed, shared);
  first.Compose();
  if (!first.Planned()) return first.Result();
  std::unique_ptr<Composer> best;  // a later plan's, when it fits better
  float bestFit = first.Fit();
  for (int rank = 1; rank < kPlansTried; ++rank) {
    auto other =
        std::make_unique<Composer>(index, request, seed, shared, rank);
    other->Compose();
    if (other->RankMissing()) break;
    if (other->Planned() && other->Fit() > bestFit) {
      bestFit = other->Fit();
      best = std::move(other);
    }
  }
  return best ? best->Result() : first.Result();
}

}  // namespace cangtou::poemsvc
