/*
 * Collects the distinct GBK slots of each stanza and trains character vectors from how often the
 * commonest slots share a stanza. Those vectors then give the mean line and the topic centres.
 * Stanzas::Add builds the flat slot list and end offsets that TrainMeaning walks. The resulting
 * Meaning maps each slot to a row, with row 0 all zeros for slots outside the vocabulary.
 * CentredLine subtracts the mean before normalising, and the same function feeds both the topic
 * sample and ClassifyLines.
 */
#include "service/core/line_meaning.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "service/core/meaning_builder.h"

namespace cangtou::poemsvc {
namespace {

namespace fmt = format;

// The character vectors are trained on the commonest characters only: the
// rest are too rare to place, and the counts stay a dense square.
constexpr int kVocabulary = 4096;
// A fixed seed makes training and clustering give the same vectors for the same corpus.
constexpr std::uint64_t kMeaningSeed = 20240601;
constexpr int kTopicRounds = 12;
// Above this many lines, the corpus is sampled at an even stride rather than clustered whole.
constexpr std::size_t kTopicSample = 200000;

// A squared norm under 1e-12 is left as it is rather than divided by near zero. This happens, for
// example, when every character falls outside the vocabulary.
void Normalise(LineVector& v) {
  double n = 0;
  for (float x : v) n += static_cast<double>(x) * x;
  if (n < 1e-12) return;
  const float inv = static_cast<float>(1 / std::sqrt(n));
  for (float& x : v) x *= inv;
}

// Each character reads its row through rowOf. Slots outside the vocabulary map to row 0, which
// adds nothing.
LineVector SummedLine(const Meaning& m, const LineSet& set, std::uint32_t line) {
  LineVector v{};
  for (int k = 0; k < set.length; ++k) {
    const int slot = fmt::SlotOfGbk(set.CodeAt(line, k));
    const float* row =
        m.rows.data() + std::size_t{m.rowOf[static_cast<std::size_t>(slot)]} * fmt::kDimensions;
    for (int d = 0; d < fmt::kDimensions; ++d) v[static_cast<std::size_t>(d)] += row[d];
  }
  Normalise(v);
  return v;
}

// Ids 0..vocabulary-1 for the slots found in most stanzas (at least two),
// -1 for the rest.
std::vector<int> Vocabulary(const Stanzas& stanzas) {
  std::vector<std::uint32_t> frequency(fmt::kSlotCount, 0);
  // Each stanza holds a slot at most once, so frequency counts stanzas, not occurrences.
  for (std::uint16_t slot : stanzas.slots()) ++frequency[slot];
  std::vector<int> bySlot(fmt::kSlotCount);
  std::iota(bySlot.begin(), bySlot.end(), 0);
  // stable_sort keeps equal counts in slot order, so the ids come out the same on every run.
  std::stable_sort(bySlot.begin(), bySlot.end(), [&](int a, int b) {
    return frequency[static_cast<std::size_t>(a)] > frequency[static_cast<std::size_t>(b)];
  });
  std::vector<int> idOf(fmt::kSlotCount, -1);
  int vocab = 0;
  for (int slot : bySlot) {
    // Slots come in falling frequency, so once one is seen in fewer than two stanzas no later slot
    // qualifies either.
    if (vocab == kVocabulary || frequency[static_cast<std::size_t>(slot)] < 2) break;
    idOf[static_cast<std::size_t>(slot)] = vocab++;
  }
  return idOf;
}

}  // namespace

void Stanzas::Add(const PoemText& poem, const GbkTable& gbk) {
  std::size_t from = 0;
  // Every fourth paragraph end closes a stanza. With ten paragraphs, stanzas cover paragraphs 1–4
  // and 5–8, and the call after the loop takes 9–10 up to the last piece.
  for (std::size_t j = 0; j < poem.paragraphEnds.size(); ++j)
    if ((j + 1) % kParagraphsPerStanza == 0) {
      AddStanza(poem, from, poem.paragraphEnds[j], gbk);
      from = poem.paragraphEnds[j];
    }
  AddStanza(poem, from, poem.pieces.size(), gbk);
}

void Stanzas::AddStanza(const PoemText& poem, std::size_t from, std::size_t to,
                        const GbkTable& gbk) {
  // An empty range, as when the last stanza closed at the final piece, adds nothing.
  if (from >= to) return;
  std::vector<std::uint16_t> slots;
  for (std::size_t q = from; q < to; ++q)
    for (char32_t c : poem.pieces[q])
      if (const std::uint16_t g = gbk.HanGbk(c))
        slots.push_back(static_cast<std::uint16_t>(fmt::SlotOfGbk(g)));
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  // After sorting and dedup each slot counts once per stanza. A stanza with fewer than two
  // distinct characters forms no pair, so it is dropped.
  if (slots.size() < 2) return;
  slots_.insert(slots_.end(), slots.begin(), slots.end());
  // ends_ holds running offsets into slots_: stanza i spans ends_[i-1] (or 0) up to ends_[i].
  ends_.push_back(slots_.size());
}

LineVector CentredLine(const Meaning& m, const LineSet& set, std::uint32_t line) {
  LineVector v = SummedLine(m, set, line);
  for (int d = 0; d < fmt::kDimensions; ++d)
    v[static_cast<std::size_t>(d)] -= m.meanLine[static_cast<std::size_t>(d)];
  Normalise(v);
  return v;
}

Meaning TrainMeaning(const Stanzas& stanzas, const std::array<LineSet, 2>& lines) {
  const std::vector<int> idOf = Vocabulary(stanzas);
  const int vocab =
      static_cast<int>(std::count_if(idOf.begin(), idOf.end(), [](int id) { return id >= 0; }));
  Cooccurrence counts(vocab);
  std::vector<int> ids;
  std::size_t from = 0;
  for (std::size_t end : stanzas.ends()) {
    ids.clear();
    for (std::size_t k = from; k < end; ++k)
      if (const int id = idOf[stanzas.slots()[k]]; id >= 0) ids.push_back(id);
    counts.AddDocument(ids);
    from = end;
  }
  const std::vector<float> trained = TrainCharVectors(counts, fmt::kDimensions, kMeaningSeed);

  Meaning m;
  m.rowOf.assign(fmt::kSlotCount, 0);
  // Row 0 stays zero so that rowOf's default of 0 names no vector. Trained rows are appended from
  // row 1 on, in slot order, while trained itself is in id order.
  m.rows.assign(fmt::kDimensions, 0.f);  // row 0: no vector
  for (int slot = 0; slot < fmt::kSlotCount; ++slot) {
    const int id = idOf[static_cast<std::size_t>(slot)];
    if (id < 0) continue;
    m.rowOf[static_cast<std::size_t>(slot)] =
        static_cast<std::uint16_t>(m.rows.size() / fmt::kDimensions);
    m.rows.insert(m.rows.end(), trained.begin() + id * fmt::kDimensions,
                  trained.begin() + (id + 1) * fmt::kDimensions);
  }

  // The mean of all lines' normalised sums, then a sample of centred lines
  // to cluster.
  std::vector<double> mean(fmt::kDimensions, 0.0);
  std::uint64_t lineTotal = 0;
  for (const LineSet& set : lines)
    for (std::uint32_t line = 0; line < set.size(); ++line) {
      const auto v = SummedLine(m, set, line);
      for (int d = 0; d < fmt::kDimensions; ++d)
        mean[static_cast<std::size_t>(d)] += v[static_cast<std::size_t>(d)];
      ++lineTotal;
    }
  m.meanLine.resize(fmt::kDimensions);
  // With no lines the mean stays all zeros.
  for (int d = 0; d < fmt::kDimensions; ++d)
    m.meanLine[static_cast<std::size_t>(d)] =
        lineTotal
            ? static_cast<float>(mean[static_cast<std::size_t>(d)] / static_cast<double>(lineTotal))
            : 0.f;
  std::vector<float> sample;
  const std::uint64_t step = std::max<std::uint64_t>(1, lineTotal / kTopicSample);
  std::uint64_t k = 0;
  for (const LineSet& set : lines)
    for (std::uint32_t line = 0; line < set.size(); ++line)
      if (k++ % step == 0) {
        const auto v = CentredLine(m, set, line);
        sample.insert(sample.end(), v.begin(), v.end());
      }
  m.topics = ClusterCentres(sample, fmt::kDimensions, fmt::kTopicCount, kTopicRounds, kMeaningSeed);
  return m;
}

}  // namespace cangtou::poemsvc
