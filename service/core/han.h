// Which characters the index files: the Han blocks, GB2312's part of GBK,
// and the components an editor writes alone. One definition for the
// builder's every step.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

namespace cangtou::poemsvc {

// The Han blocks a typed character or a fold may come from.
inline constexpr std::pair<char32_t, char32_t> kHanRanges[] = {
    {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xF900, 0xFAFF},
    {0x20000, 0x2A6DF}, {0x2A700, 0x2EBEF}, {0x30000, 0x3134F}};

// A Han character a line may hold (the unified blocks and the
// compatibility ideographs).
[[nodiscard]] constexpr bool IsHan(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

// A GBK double-byte code inside GB2312's grid (rows A1..F7, cells A1..FE):
// the characters a modern reader knows.
[[nodiscard]] constexpr bool InGb2312(std::uint16_t gbk) {
  const int lead = gbk >> 8, trail = gbk & 0xFF;
  return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

// A character's component written alone (冂, 宀, 扌 …). In a 5- or
// 7-character piece it is an editor's note on how a character is written
// (从女在宀下) or a character the transcription lost, never verse; and it is
// never the standard form a variant folds to (坰 is not 冂).
[[nodiscard]] constexpr bool IsComponent(char32_t c) {
  constexpr std::u32string_view kComponents =
      U"亻冫冖讠勹匚匸刂卩阝廴冂凵彐彳忄扌氵犭纟艹辶宀灬礻衤钅饣疒癶罒爫牜攵亠丬丶丿乛亅";
  return kComponents.find(c) != std::u32string_view::npos;
}

template <typename Piece>
[[nodiscard]] bool HoldsComponent(const Piece& piece) {
  return std::any_of(piece.begin(), piece.end(), IsComponent);
}

// A mark an editor puts for a character the source lost (长松茂竹囗寒烟):
// the line is not the poet's.
[[nodiscard]] constexpr bool IsPlaceholder(char32_t c) {
  return c == U'囗' || c == U'□' || c == U'○' || c == U'〇';
}

template <typename Piece>
[[nodiscard]] bool HoldsPlaceholder(const Piece& piece) {
  return std::any_of(piece.begin(), piece.end(), IsPlaceholder);
}

}  // namespace cangtou::poemsvc
