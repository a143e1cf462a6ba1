/*
 * Formats a poem's source for display. Titles are cut by UTF-8 character count, not by bytes. The
 * credit joins the author, the dynasty in 〔〕 and the title in 《》. Line ranges are labelled with
 * Chinese numerals, which cover 1 to 99; other numbers fall back to Arabic digits.
 */
#include "service/core/credit.h"

namespace cangtou::poemsvc {
namespace {

// 1..99 in Chinese numerals: 十, 十一, 二十, 二十一.
std::string Numeral(int n) {
  static constexpr std::string_view kDigits[] = {"",   "一", "二", "三", "四",
                                                 "五", "六", "七", "八", "九"};
  if (n < 1 || n > 99) return std::to_string(n);
  std::string s;
  // For 23 the tens digit 二 comes before 十, giving 二十三. From 10 to 19 no tens digit is written, so
  // 15 gives 十五, and 10 gives 十 because kDigits[0] is empty.
  if (n >= 10) s = std::string(n >= 20 ? kDigits[n / 10] : "") + "十";
  return s + std::string(kDigits[n % 10]);
}

}  // namespace

std::string ShownTitle(std::string_view utf8) {
  std::size_t characters = 0, cut = utf8.size();
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;  // continuation byte
    // When the 24th character starts, its offset is kept as the cut. Only a 25th character
    // triggers the return of 23 characters plus "…", so a title of exactly 24 characters stays
    // whole.
    if (characters == kShownTitleLength - 1) cut = i;
    if (++characters > kShownTitleLength) return std::string(utf8.substr(0, cut)) + "…";
  }
  return std::string(utf8);
}

std::string SourceCredit(std::string_view author, std::string_view dynasty,
                         std::string_view title) {
  if (author.empty() && title.empty()) return "出处不详";
  std::string s(author);
  if (!dynasty.empty()) s += "〔" + std::string(dynasty) + "〕";
  if (!title.empty()) s += "《" + ShownTitle(title) + "》";
  return s;
}

std::string RunLabel(int first, int count) {
  // RunLabel(1, 3): from 2, to 4, and since count is above 2 the label is 二至四句. A count of 0 or
  // less gives only the from label.
  const int from = first + 1, to = first + count;
  if (count <= 1) return Numeral(from) + "句";
  return Numeral(from) + (count == 2 ? "、" : "至") + Numeral(to) + "句";
}

}  // namespace cangtou::poemsvc
