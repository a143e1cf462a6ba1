/*
 * Builds two character tables from GBK codes, Unihan variant lists and OpenCC conversions.
 * FoldVariants maps each Han code point outside GB2312 to a single standard character, offered in
 * turn by Taiwan, Hong Kong and Japanese conversions, Unihan, then a fixed list. NameForms gives
 * every Han code point a primary GBK code and up to three other codes to try. Both batch their
 * conversions through ConvertAll and pair each output with its code point by index.
 */
#include "service/core/char_forms.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "service/core/han.h"
#include "service/core/utf8.h"

namespace cangtou::poemsvc {
namespace {

std::string Utf8Of(char32_t c) { return ToUtf8(std::u32string(1, c)); }

// The one character a conversion gave, 0 when it gave several or none.
char32_t Single(std::string_view utf8) {
  const std::u32string decoded = FromUtf8Lenient(utf8);
  // 0 stands for no usable form, and callers skip it.
  return decoded.size() == 1 ? decoded[0] : 0;
}

// Variant forms common in the verse that none of the tables fold, each the
// same word as its standard form (环珮 is 环佩, 殷懃 is 殷勤).
constexpr std::u32string_view kMoreFolds[] = {
    U"鬰郁", U"鶑莺", U"谿溪", U"珮佩", U"嬾懒", U"歛敛", U"懃勤", U"慇殷", U"鳯凤", U"踈疏",
    U"潄漱", U"俛俯", U"褭袅", U"毬球", U"巵卮", U"崄险", U"虀齑", U"斲斫", U"斵斫", U"髴佛",
    U"飖摇", U"鲙脍", U"槃盘", U"筿筱", U"秪只", U"秖只", U"悮误", U"邉边", U"蜺霓", U"逈迥",
    U"笻筇", U"蔕蒂", U"搆构", U"姪侄", U"纒缠", U"蠧蠹", U"罏垆", U"羇羁", U"逺远", U"啣衔",
    U"朞期", U"藂丛", U"漥洼", U"顇悴", U"桮杯", U"驩欢", U"瓌瑰", U"寖浸"};

}  // namespace

Result<FoldTable> FoldVariants(const GbkTable& gbk, const Unihan& unihan,
                               const ChineseConverter& t2s) {
  ChineseConverter tw2s("tw2s.json"), hk2s("hk2s.json"), jp2t("jp2t.json");
  if (!tw2s.ok() || !hk2s.ok() || !jp2t.ok())
    return Failure{"OpenCC cannot load tw2s.json / hk2s.json / jp2t.json"};
  auto standard = [&](char32_t c) {
    const std::uint16_t g = gbk.HanGbk(c);
    // HanGbk gives 0 when a character has no GBK code.
    return g && InGb2312(g);
  };
  std::vector<char32_t> cps;
  std::vector<std::string> pieces;
  for (auto [lo, hi] : kHanRanges)
    for (char32_t c = lo; c <= hi; ++c)
      if (!standard(c)) {
        cps.push_back(c);
        pieces.push_back(Utf8Of(c));
      }
  const auto viaTw = tw2s.ConvertAll(pieces), viaHk = hk2s.ConvertAll(pieces);
  // The Japanese forms go to traditional first and are then simplified.
  const auto viaJp = t2s.ConvertAll(jp2t.ConvertAll(pieces));
  std::vector<std::string> unihanPieces;
  std::vector<std::size_t> unihanOf;
  for (std::size_t i = 0; i < cps.size(); ++i)
    for (const auto* table : {&unihan.variants, &unihan.semantic})
      if (auto it = table->find(cps[i]); it != table->end())
        for (char32_t v : it->second) {
          unihanPieces.push_back(Utf8Of(v));
          // One code point may have several Unihan variants or none, so this records which cps
          // entry each piece belongs to.
          unihanOf.push_back(i);
        }
  const auto viaUnihan = t2s.ConvertAll(unihanPieces);
  FoldTable fold;
  auto offer = [&](std::size_t i, const std::string& form) {
    const char32_t to = Single(form);
    // emplace never overwrites, so the first accepted offer for a character wins. That makes the
    // order of the offer calls below their priority.
    if (to && to != cps[i] && standard(to) && !IsComponent(to)) fold.emplace(cps[i], to);
  };
  for (std::size_t i = 0; i < cps.size(); ++i) {
    offer(i, viaTw[i]);
    offer(i, viaHk[i]);
    offer(i, viaJp[i]);
  }
  for (std::size_t k = 0; k < unihanPieces.size(); ++k) offer(unihanOf[k], viaUnihan[k]);
  for (std::u32string_view pair : kMoreFolds)
    if (!standard(pair[0]) && standard(pair[1])) fold.emplace(pair[0], pair[1]);
  return fold;
}

std::vector<format::NameForm> NameForms(const GbkTable& gbk, const Unihan& unihan,
                                        const ChineseConverter& t2s, const ChineseConverter& s2t,
                                        const FoldTable& fold) {
  std::vector<char32_t> cps;
  std::vector<std::string> pieces;
  for (auto [lo, hi] : kHanRanges)
    for (char32_t c = lo; c <= hi; ++c) {
      cps.push_back(c);
      pieces.push_back(Utf8Of(c));
    }
  const auto simple = t2s.ConvertAll(pieces);
  const auto traditional = s2t.ConvertAll(pieces);
  std::vector<format::NameForm> out;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t cp = cps[i];
    // The simplified form comes first, so whenever it has a GBK code it becomes the primary. Zero
    // entries are skipped below.
    std::vector<char32_t> cand = {Single(simple[i]), cp, Single(traditional[i])};
    auto addVariants = [&](char32_t c) {
      if (auto it = unihan.variants.find(c); it != unihan.variants.end())
        cand.insert(cand.end(), it->second.begin(), it->second.end());
    };
    addVariants(cp);
    if (cand[0]) addVariants(cand[0]);
    for (char32_t c : {cp, cand[0]})
      if (auto it = fold.find(c); it != fold.end()) cand.push_back(it->second);
    format::NameForm f{cp, 0, {0, 0, 0}};
    int nv = 0;
    for (char32_t c : cand) {
      const std::uint16_t g = c ? gbk.HanGbk(c) : 0;
      if (!g) continue;
      if (!f.primary) {
        f.primary = g;
      } else if (g != f.primary && nv < 3 &&
                 std::find(f.variants, f.variants + nv, g) == f.variants + nv) {
        f.variants[nv++] = g;
      }
    }
    // A code point with no GBK code among its candidates gets no entry.
    if (f.primary) out.push_back(f);
  }
  return out;
}

}  // namespace cangtou::poemsvc
