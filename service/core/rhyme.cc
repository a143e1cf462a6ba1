#include "service/core/rhyme.h"

#include <algorithm>
#include <array>
#include <string>

namespace cangtou::poemsvc {
namespace {

// Strips tone marks to plain letters (ü kept as 'v') and reports the tone.
struct PlainSyllable {
  std::string letters;
  int tone = 0;  // 1..4, 0 when neutral or unmarked
};

PlainSyllable Plain(std::string_view s) {
  // Marked vowels in UTF-8: each row is the vowel and its four tone forms.
  static constexpr std::array<std::array<std::string_view, 5>, 6> kMarks = {{
      {"a", "ā", "á", "ǎ", "à"},
      {"e", "ē", "é", "ě", "è"},
      {"i", "ī", "í", "ǐ", "ì"},
      {"o", "ō", "ó", "ǒ", "ò"},
      {"u", "ū", "ú", "ǔ", "ù"},
      {"v", "ǖ", "ǘ", "ǚ", "ǜ"},
  }};
  PlainSyllable out;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c >= '1' && c <= '5') {
        out.tone = c == '5' ? 0 : c - '0';
      } else if (c >= 'A' && c <= 'Z') {
        out.letters += static_cast<char>(c - 'A' + 'a');
      } else {
        out.letters += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    bool matched = false;
    for (const auto& row : kMarks) {
      for (int t = 1; t <= 4 && !matched; ++t) {
        if (s.substr(i).starts_with(row[t])) {
          out.letters += row[0];
          out.tone = t;
          i += row[t].size();
          matched = true;
        }
      }
      if (matched) break;
    }
    if (!matched) {
      if (s.substr(i).starts_with("ü")) {
        out.letters += 'v';
        i += std::string_view("ü").size();
      } else {
        return {};  // not a pinyin syllable
      }
    }
  }
  return out;
}

bool StartsWithAny(std::string_view s, std::initializer_list<std::string_view> heads) {
  for (auto h : heads)
    if (s.starts_with(h)) return true;
  return false;
}

}  // namespace

int RhymeClassOfPinyin(std::string_view pinyin) {
  PlainSyllable p = Plain(pinyin);
  std::string_view s = p.letters;
  if (s.empty()) return 0;
  for (char c : s)
    if (c < 'a' || c > 'z') return 0;
  // Syllables written without an initial, mapped onto their finals.
  // The final, with the spelling rules undone: y/w stand for i/u/ü, and
  // after j q x the written u is ü (written v here).
  std::string fin;
  auto set = [&fin](std::string_view head, std::string_view rest) {
    fin.assign(head);
    fin.append(rest);
  };
  if (s == "er") return 12;
  if (s.starts_with("y")) {
    const std::string_view r = s.substr(1);
    if (r.starts_with("u"))
      set("v", r.substr(1));  // yu yue yuan yun
    else if (r.starts_with("i"))
      set("", r);  // yi yin ying
    else
      set("i", r);  // ya yao you yan yang yong
  } else if (s.starts_with("w")) {
    const std::string_view r = s.substr(1);
    set(r.starts_with("u") ? "" : "u", r);  // wu / wa wo wei wen weng
  } else {
    bool apical = false;
    std::size_t n = 0;
    if (StartsWithAny(s, {"zh", "ch", "sh"})) {
      n = 2;
      apical = true;
    } else if (StartsWithAny(s, {"z", "c", "s", "r"})) {
      n = 1;
      apical = true;
    } else if (StartsWithAny(
                   s, {"b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h", "j", "q", "x"})) {
      n = 1;
    }
    const std::string_view r = s.substr(n);
    if (apical && r == "i") return 13;
    if (n == 1 && (s[0] == 'j' || s[0] == 'q' || s[0] == 'x') && r.starts_with("u"))
      set("v", r.substr(1));
    else
      set("", r);
  }
  if (fin == "ue") fin = "ve";
  if (fin == "uei") fin = "ui";
  if (fin == "iou") fin = "iu";
  if (fin == "uen") fin = "un";
  struct Row {
    std::string_view final_;
    int cls;
  };
  static constexpr Row kRows[] = {
      {"a", 1},    {"ia", 1},    {"ua", 1},    {"o", 2},     {"e", 2},    {"uo", 2},
      {"io", 2},   {"ie", 3},    {"ve", 3},    {"ai", 4},    {"uai", 4},  {"ei", 5},
      {"ui", 5},   {"ao", 6},    {"iao", 6},   {"ou", 7},    {"iu", 7},   {"an", 8},
      {"ian", 8},  {"uan", 8},   {"van", 8},   {"en", 9},    {"in", 9},   {"un", 9},
      {"vn", 9},   {"ang", 10},  {"iang", 10}, {"uang", 10}, {"eng", 11}, {"ing", 11},
      {"ong", 11}, {"iong", 11}, {"ueng", 11}, {"i", 12},    {"v", 12},   {"u", 14},
  };
  for (const Row& row : kRows)
    if (row.final_ == fin) return row.cls;
  // n, ng, m, hm as whole syllables (interjections): no class.
  return 0;
}

Tone MandarinToneOfPinyin(std::string_view pinyin) {
  PlainSyllable p = Plain(pinyin);
  if (p.letters.empty()) return Tone::kUnknown;
  return (p.tone == 1 || p.tone == 2) ? Tone::kLevel : Tone::kOblique;
}

Tone ToneFromMarks(unsigned level, unsigned oblique, Tone fallback) {
  const unsigned total = level + oblique;
  if (total >= static_cast<unsigned>(kMinMarks) && 3 * std::min(level, oblique) >= total)
    return Tone::kEither;
  return level > oblique ? Tone::kLevel : oblique > level ? Tone::kOblique : fallback;
}

std::string_view RhymeClassName(int rhymeClass) {
  static constexpr std::string_view kNames[] = {"",   "麻", "波", "皆", "开", "微", "豪", "尤",
                                                "寒", "文", "唐", "庚", "齐", "支", "姑"};
  if (rhymeClass < 0 || rhymeClass > kRhymeClassCount) return "";
  return kNames[rhymeClass];
}

}  // namespace cangtou::poemsvc
