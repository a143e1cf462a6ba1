// Words a line may open on that stand alone: a pronoun, or an adverb before
// the verb (我寄愁心, 忽见陌头). Put in their place, the name becomes who
// acts or who is spoken to, and the line reads on; a line opening on a
// two-character word (春风, 故乡) would be left with half a word.
#pragma once

#include <string_view>

namespace cangtou::poemsvc {

inline constexpr std::u32string_view kStandAloneOpeners =
    U"我君吾谁忽又却正犹独更莫欲遥曾已始共偏还亦皆惟只尚渐频常每";

// Words an opener begins, where it does not stand alone (君王, 更漏, 尚书):
// the name put in its place would leave half of the word.
inline constexpr std::u32string_view kOpenerWords[] = {
    U"君王", U"君子", U"君臣", U"君侯", U"君恩", U"君门", U"君亲", U"君父", U"更漏",
    U"更鼓", U"更筹", U"更阑", U"尚书", U"始皇", U"正月", U"正朔", U"曾孙", U"曾祖",
    U"共工", U"犹子", U"莫邪", U"莫愁", U"常娥", U"我辈", U"吾辈", U"吾曹", U"吾徒",
    U"独孤", U"偏师", U"只今", U"更深", U"更衣", U"更残"};

// Whether a line opening on first, second opens on a word standing alone.
constexpr bool OpensStandAlone(char32_t first, char32_t second) {
  if (kStandAloneOpeners.find(first) == std::u32string_view::npos) return false;
  for (std::u32string_view w : kOpenerWords)
    if (w[0] == first && w[1] == second) return false;
  return true;
}

}  // namespace cangtou::poemsvc
