// Made-up personal names to compose for, so that figures never come from
// names the composer was tuned to. The quality tool and the reader panel
// draw from lists that share no character, so a panel is read on names the
// quality figures never saw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cangtou::poemsvc {

// The quality tool's lists: common surnames, compound ones, given-name characters.
extern const std::u32string_view kQualitySurnames;
extern const std::u32string_view kQualityCompoundSurnames[8];
extern const std::u32string_view kQualityGiven;

// The panel's own lists, disjoint from the quality tool's.
extern const std::u32string_view kPanelSurnames;
extern const std::u32string_view kPanelCompoundSurnames[8];
extern const std::u32string_view kPanelGiven;

// `count` names from the quality lists, always the same ones: a tenth a
// compound surname and two given characters, three tenths one given
// character, the rest two.
[[nodiscard]] std::vector<std::u32string> QualityNames(int count);

// `count` names from the panel lists, by seed: about nine in twenty of two
// characters, nine of three, two of four (a compound surname, or a surname
// and three given characters). A surname or given character comes back only
// once every other one of its list has been used.
[[nodiscard]] std::vector<std::u32string> PanelNames(int count, std::uint64_t seed);

}  // namespace cangtou::poemsvc
