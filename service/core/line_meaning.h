// What the index knows of meaning, trained on the corpus itself (the
// arithmetic is meaning_builder.h's): character vectors from the stanzas
// characters share, each line's vector, and topics as clusters of lines.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "service/core/corpus_text.h"
#include "service/core/gbk_table.h"
#include "service/core/index_format.h"
#include "service/core/verse_lines.h"

namespace cangtou::poemsvc {

// The distinct characters of each stanza (every kParagraphsPerStanza
// paragraphs of a poem, and the rest at its end), as GBK slots.
class Stanzas {
 public:
  static constexpr std::size_t kParagraphsPerStanza = 4;  // about eight lines

  void Add(const PoemText& poem, const GbkTable& gbk);

  [[nodiscard]] const std::vector<std::uint16_t>& slots() const { return slots_; }
  [[nodiscard]] const std::vector<std::size_t>& ends() const { return ends_; }

 private:
  void AddStanza(const PoemText& poem, std::size_t from, std::size_t to, const GbkTable& gbk);

  std::vector<std::uint16_t> slots_;  // back to back
  std::vector<std::size_t> ends_;
};

struct Meaning {
  std::vector<std::uint16_t> rowOf;  // per slot, 0 = none
  std::vector<float> rows;           // kDimensions floats each; row 0 all zeros
  std::vector<float> meanLine;
  std::vector<float> topics;  // kTopicCount rows
};

// Character vectors for the commonest characters of the stanzas; the mean
// line vector over every line; the topics as clusters of a sample of lines.
[[nodiscard]] Meaning TrainMeaning(const Stanzas& stanzas, const std::array<LineSet, 2>& lines);

using LineVector = std::array<float, format::kDimensions>;

// A line's vector: its characters' vectors summed, less the mean line,
// normalised.
[[nodiscard]] LineVector CentredLine(const Meaning& m, const LineSet& set, std::uint32_t line);

}  // namespace cangtou::poemsvc
