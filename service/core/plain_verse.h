// Verse a general reader cannot follow, told by its title: Buddhist gathas
// and koan verses (偈, 颂古), portrait eulogies (赞), alchemical instructions
// (金丹, 丹诀) and word games (药名, 离合, 回文). Their lines read as
// nonsense beside a landscape or a farewell (柏树庭前指似他, 实头自是眠平石),
// so the composer takes them only when nothing else serves.
#pragma once

#include <string_view>

namespace cangtou::poemsvc {

[[nodiscard]] bool PlainVerse(std::string_view title);

}  // namespace cangtou::poemsvc
