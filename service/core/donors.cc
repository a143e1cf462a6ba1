#include "service/core/donors.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "service/core/han.h"
#include "service/core/index_format.h"

namespace cangtou::poemsvc {

namespace fmt = format;

namespace {

// Kindred characters lent per character, before those of the same sound.
constexpr int kKindred = 3;

// Words of a gloss that say what kind of gloss it is, or fit anything.
bool Filler(std::string_view w) {
  static const std::unordered_set<std::string_view> kFiller = {
      "the",     "and",   "for",     "with",    "from",  "used",      "name",   "surname",
      "variant", "kind",  "sort",    "type",    "variety", "something", "person", "place",
      "cant",    "also",  "same",    "like",    "form",  "character", "ancient", "small",
      "large",   "big",   "great",   "good",    "beautiful", "fine",  "one",    "two",
      "other",   "classifier", "measure", "radical", "particle", "phonetic", "old", "new"};
  return w.size() < 3 || kFiller.contains(w);
}

// The content words of a gloss, lower-cased, a plural's s dropped:
// "buds, unopened flowers" gives bud, unopened, flower.
std::vector<std::string> GlossWords(std::string_view gloss) {
  std::vector<std::string> out;
  std::string w;
  auto flush = [&] {
    if (w.size() > 3 && w.back() == 's' && w[w.size() - 2] != 's') w.pop_back();
    if (!Filler(w) && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
    w.clear();
  };
  for (char c : gloss) {
    if (std::isalpha(static_cast<unsigned char>(c)))
      w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else
      flush();
  }
  flush();
  return out;
}

}  // namespace

std::vector<std::uint16_t> Donors(const GbkTable& gbk, const Unihan& unihan,
                                  const std::array<LineSet, 2>& lines) {
  // Lines a character heads, centres or ends.
  std::vector<std::uint32_t> lineCount(fmt::kSlotCount, 0);
  for (const LineSet& set : lines) {
    const int n = set.length;
    for (std::uint32_t line = 0; line < set.size(); ++line)
      for (int k : {0, n / 2, n - 1})
        ++lineCount[static_cast<std::size_t>(fmt::SlotOfGbk(set.CodeAt(line, k)))];
  }
  std::unordered_map<std::string, std::vector<int>> bySyllable;
  for (int slot = 0; slot < fmt::kSlotCount; ++slot) {
    const char32_t cp = gbk.toUnicode[static_cast<std::size_t>(slot)];
    if (!cp || !IsHan(cp) || !lineCount[static_cast<std::size_t>(slot)]) continue;
    if (auto it = unihan.mandarin.find(cp); it != unihan.mandarin.end())
      bySyllable[it->second].push_back(slot);
  }
  // Characters with lines, by radical, with their gloss words: a rare
  // character borrows the lines of a common one of its radical that its
  // gloss shares a word with (璐 "beautiful variety of jade" those of 玉
  // "jade, precious stone, gem", 霖 "long spell of rain" those of 雨), so
  // the line keeps its sense where a character of the same sound (路 for
  // 璐) would leave a pun no reader follows.
  struct Kin {
    int slot;
    std::vector<std::string> words;
  };
  std::unordered_map<int, std::vector<Kin>> byRadical;
  for (int slot = 0; slot < fmt::kSlotCount; ++slot) {
    const char32_t cp = gbk.toUnicode[static_cast<std::size_t>(slot)];
    if (!cp || !IsHan(cp) || !lineCount[static_cast<std::size_t>(slot)]) continue;
    const auto r = unihan.radical.find(cp);
    const auto d = unihan.definition.find(cp);
    if (r != unihan.radical.end() && d != unihan.definition.end())
      byRadical[r->second].push_back({slot, GlossWords(d->second)});
  }
  for (auto& [syllable, slots] : bySyllable)
    std::stable_sort(slots.begin(), slots.end(), [&](int a, int b) {
      return lineCount[static_cast<std::size_t>(a)] > lineCount[static_cast<std::size_t>(b)];
    });
  std::vector<std::uint16_t> out(std::size_t{fmt::kSlotCount} * fmt::kDonorCount, 0);
  for (int slot = 0; slot < fmt::kSlotCount; ++slot) {
    const char32_t cp = gbk.toUnicode[static_cast<std::size_t>(slot)];
    if (!cp || !IsHan(cp)) continue;
    std::uint16_t* d = out.data() + static_cast<std::size_t>(slot) * fmt::kDonorCount;
    int n = 0;
    auto add = [&](int from) {
      const std::uint16_t g = fmt::GbkOfSlot(from);
      if (n < fmt::kDonorCount && from != slot && lineCount[static_cast<std::size_t>(from)] &&
          std::find(d, d + n, g) == d + n)
        d[n++] = g;
    };
    if (auto it = unihan.semantic.find(cp); it != unihan.semantic.end())
      for (char32_t v : it->second)
        if (const std::uint16_t g = gbk.HanGbk(v)) add(fmt::SlotOfGbk(g));
    const auto r = unihan.radical.find(cp);
    const auto gloss = unihan.definition.find(cp);
    if (r != unihan.radical.end() && gloss != unihan.definition.end()) {
      const std::vector<std::string> words = GlossWords(gloss->second);
      std::vector<std::pair<int, int>> kin;  // (shared words, slot)
      for (const Kin& k : byRadical[r->second]) {
        int shared = 0;
        for (const std::string& w : words)
          shared += std::find(k.words.begin(), k.words.end(), w) != k.words.end();
        if (shared && k.slot != slot) kin.emplace_back(shared, k.slot);
      }
      std::stable_sort(kin.begin(), kin.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return lineCount[static_cast<std::size_t>(a.second)] >
               lineCount[static_cast<std::size_t>(b.second)];
      });
      const int before = n;
      for (const auto& [shared, from] : kin)
        if (n - before < kKindred) add(from);
    }
    if (auto it = unihan.mandarin.find(cp); it != unihan.mandarin.end())
      if (auto same = bySyllable.find(it->second); same != bySyllable.end())
        for (int other : same->second) add(other);
  }
  return out;
}

}  // namespace cangtou::poemsvc
