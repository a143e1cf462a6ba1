// The fast search paths (memchr candidates, boundary checks by look-back)
// against the scanning algorithms written out step by step, on random texts
// built from bytes that stress character boundaries: ASCII letters in both
// cases, high bytes, and second bytes that are ASCII letters.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/extract.h"
#include "text/primitives.h"

namespace cangtou {
namespace {

// Folds only A to Z, and does so on every byte, second bytes included, as FindText does.
bool Eq(std::string_view a, std::string_view b, bool fold) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto f = [&](unsigned char c) { return fold && c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (f(a[i]) != f(b[i])) return false;
  }
  return true;
}

// Steps one character from p; returns false at a lone first byte.
bool Step(std::string_view t, std::size_t& p) {
  if (static_cast<unsigned char>(t[p]) < 0x80) {
    p += 1;
    return true;
  }
  if (p + 1 >= t.size()) return false;
  p += 2;
  return true;
}

// The start is made 0-based, with 0 or below meaning the first byte. The scan moves one character
// at a time, so a match can only begin on a character boundary.
int RefFind(std::string_view t, std::string_view s, int start, bool fold) {
  const std::size_t b = start > 1 ? start - 1 : 0;
  if (b >= t.size()) return -1;
  if (s.empty()) return 1;
  for (std::size_t p = b; p + s.size() <= t.size();) {
    if (Eq(t.substr(p, s.size()), s, fold)) return static_cast<int>(p + 1);
    if (!Step(t, p)) break;
  }
  return -1;
}

int RefFindLast(std::string_view t, std::string_view s, int start, bool fold) {
  const std::size_t st = start > 1 ? start - 1 : 0;
  // n is how many leading bytes a match must fit inside. A start of 1 or less gives 0, and a start
  // of 7 on "abcabc" gives 6.
  const std::size_t n = st == 0 ? 0 : std::min(st, t.size());
  if (s.empty()) return n > 0 ? 1 : -1;
  int last = -1;
  for (std::size_t p = 0; p + s.size() <= n;) {
    if (Eq(t.substr(p, s.size()), s, fold)) last = static_cast<int>(p + 1);
    if (!Step(t, p)) break;
  }
  return last;
}

std::string RefReplace(std::string_view t, std::string_view s, std::string_view r, int start,
                       int count, bool matchCase) {
  const std::size_t b = start > 1 ? start - 1 : 0;
  // Returns the text unchanged for an empty text, an empty sought text, a start past the end or a
  // count of 0. A negative count means no limit.
  if (t.empty() || s.empty() || b >= t.size() || count == 0) return std::string(t);
  std::string out(t.substr(0, b));
  std::size_t p = b;
  int done = 0;
  while (p + s.size() <= t.size()) {
    if (Eq(t.substr(p, s.size()), s, !matchCase)) {
      out += r;
      p += s.size();
      if (count > 0 && ++done == count) break;
      continue;
    }
    const std::size_t before = p;
    if (!Step(t, p)) {
      p = t.size();  // the lone first byte is dropped
      break;
    }
    out += t.substr(before, p - before);
  }
  // Copies whatever the loop did not reach: the tail after the last counted replacement, or bytes
  // fewer than the sought length.
  out += t.substr(std::min(p, t.size()));
  return out;
}

std::vector<std::string> RefSplit(std::string_view t, std::string_view sep) {
  std::vector<std::string> out;
  if (t.empty()) return out;
  std::size_t cut = 0, p = 0;
  while (p < t.size()) {
    if (p + sep.size() <= t.size() && t.substr(p, sep.size()) == sep) {
      out.emplace_back(t.substr(cut, p - cut));
      p += sep.size();
      cut = p;
      continue;
    }
    if (!Step(t, p)) break;
  }
  // A trailing separator leaves cut at the end, so no empty last piece is added.
  if (cut < t.size()) out.emplace_back(t.substr(cut));
  return out;
}

// The length ranges from 0 to maxLength. The alphabet mixes letter cases, the comma and high
// bytes, so random texts often hold two-byte characters whose second byte is a letter.
std::string RandomText(std::mt19937& rng, std::size_t maxLength) {
  static const char alphabet[] = {'a', 'A', 'b', 'B', ',', '\xB0', '\xD6', '\xA1', 'x'};
  std::string s(rng() % (maxLength + 1), 'a');
  for (auto& c : s) c = alphabet[rng() % sizeof alphabet];
  return s;
}

TEST(ScanAgainstReference, FindReplaceSplit) {
  // A fixed seed makes any failing round reproducible.
  std::mt19937 rng(20261212);
  for (int round = 0; round < 20000; ++round) {
    const std::string t = RandomText(rng, round % 7 == 0 ? 200 : 24);
    const std::string s = RandomText(rng, 3);
    const std::string r = RandomText(rng, 2);
    // Starts from -1 to 6 cover negatives, 0 and positions past short texts. Counts from -1 to 2
    // cover all, none and small limits.
    const int start = static_cast<int>(rng() % 8) - 1;
    const bool fold = rng() % 2;
    const int count = static_cast<int>(rng() % 4) - 1;
    SCOPED_TRACE(::testing::PrintToString(Text(t)) + " / " + ::testing::PrintToString(Text(s)));

    ASSERT_EQ(FindText(Text(t), Text(s), start, fold), RefFind(t, s, start, fold));
    ASSERT_EQ(FindLastText(Text(t), Text(s), start, fold), RefFindLast(t, s, start, fold));
    ASSERT_EQ(FindLastText(Text(t), Text(s), std::nullopt, fold),
              RefFindLast(t, s, static_cast<int>(t.size()) + 1, fold));
    // When count is -1, half the rounds pass nullopt instead, so both ways of asking for all are
    // compared.
    const std::optional<int> given = count == -1 && rng() % 2 ? std::nullopt : std::optional(count);
    ASSERT_EQ(
        ReplaceText(Text(t), Text(s), Text(r), {.start = start, .count = given, .matchCase = !fold})
            .str(),
        RefReplace(t, s, r, start, given.value_or(-1), !fold));
    // The reference advances by the separator's size, so it is kept away from an empty separator.
    if (!s.empty()) {
      std::vector<std::string> pieces;
      for (const Text& piece : SplitText(Text(t), Text(s))) pieces.push_back(piece.str());
      ASSERT_EQ(pieces, RefSplit(t, s));
    }
  }
}

// ReplaceMany must equal ReplaceText applied pair by pair, each to the previous result. Empty find
// texts are skipped, and a startPosition of 0 maps to 1.
TEST(ScanAgainstReference, ReplaceManyEqualsChainedReplaceText) {
  std::mt19937 rng(7);
  for (int round = 0; round < 5000; ++round) {
    const Text t(RandomText(rng, 40));
    const ReplacePair p1{Text(RandomText(rng, 2)), Text(RandomText(rng, 2))};
    const ReplacePair p2{Text(RandomText(rng, 2)), Text(RandomText(rng, 3))};
    const ReplacePair p3{Text(RandomText(rng, 1)), Text()};
    const ReplaceManyOptions options{.count = rng() % 3 ? std::nullopt : std::optional(1),
                                     .startPosition = static_cast<int>(rng() % 4),
                                     .caseSensitive = rng() % 2 == 0};
    Text expected = t;
    for (const auto& p : {p1, p2, p3}) {
      if (p.find.empty()) continue;
      expected = ReplaceText(expected, p.find, p.replacement,
                             {.start = options.startPosition == 0 ? 1 : options.startPosition,
                              .count = options.count,
                              .matchCase = options.caseSensitive});
    }
    ASSERT_EQ(ReplaceMany(t, options, {p1, p2, p3}), expected);
  }
}

}  // namespace
}  // namespace cangtou
