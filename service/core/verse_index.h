// The verse index: every distinct 5- and 7-character line of the corpus,
// filed by its head, middle and end character, with its rhyme class, the
// tone of its end, whether its tone pattern suits regulated verse, and its
// poem's attribution. Built once by cangtou-index; opened read-only through
// one mmap, so opening is quick and only the pages a request touches become
// resident. A VerseIndex is immutable and safe to share between threads.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "service/core/index_format.h"
#include "service/core/result.h"
#include "service/core/rhyme.h"

namespace cangtou::poemsvc {

// The forms a typed character is looked up by, as GBK codes.
struct CharForms {
  std::uint16_t primary = 0;              // the form the corpus files it under; 0 when none in GBK
  std::uint16_t variants[3] = {0, 0, 0};  // other forms to try, 0 = none
};

// The forms of a CharForms to try, primary first, none of them 0:
// for (std::uint16_t g : Forms(forms)) ...
struct FormList {
  std::array<std::uint16_t, 4> codes{};
  std::size_t n = 0;
  const std::uint16_t* begin() const { return codes.data(); }
  const std::uint16_t* end() const { return codes.data() + n; }
};
inline FormList Forms(const CharForms& f) {
  FormList out;
  if (f.primary) out.codes[out.n++] = f.primary;
  for (std::uint16_t v : f.variants)
    if (v) out.codes[out.n++] = v;
  return out;
}

class VerseIndex {
 public:
  // Maps the file at path and checks its header and section bounds. On
  // failure says why (missing file, not an index, an older format: rebuild
  // it with cangtou-index).
  //   auto index = VerseIndex::Open("build/bin/verse.idx");
  //   if (!index) std::fprintf(stderr, "%s\n", index.error().c_str());
  [[nodiscard]] static Result<VerseIndex> Open(const std::string& path);

  VerseIndex(VerseIndex&&) noexcept = default;
  VerseIndex& operator=(VerseIndex&&) noexcept = default;
  ~VerseIndex();

  // e.g. "chinese-poetry 2.0.1".
  std::string_view corpusVersion() const;
  std::uint64_t fileSize() const { return size_; }
  // Distinct lines of 5 or 7 characters; 0 for other lengths.
  std::uint32_t lineCount(int lineLength) const;
  // Lines numbered below this come from the Tang and Song shi; the rest from
  // the other collections (ci, qu, the Book of Songs ...).
  std::uint32_t shiLineCount(int lineLength) const;
  std::uint32_t poemCount() const { return header().poemCount; }
  // The poem line `line` belongs to (an index into the poem records).
  std::uint32_t PoemOf(int lineLength, std::uint32_t line) const;

  // The postings of the lines with character gbk at 0-based position, sorted
  // so that every (regulated, tone, rhyme) class is one contiguous run.
  // Filed positions: 0, 2, 4 of 5-character lines; 0, 2, 3, 4, 6 of
  // 7-character ones; empty for any other.
  std::span<const std::uint32_t> Postings(int lineLength, int position, std::uint16_t gbk) const;
  // Every line of that length, sorted the same way; the completing lines of
  // a short name come from here.
  std::span<const std::uint32_t> Filler(int lineLength) const;

  // The GBK codes of line number `line` (lineLength of them); empty when out of range.
  std::span<const std::uint16_t> LineCodes(int lineLength, std::uint32_t line,
                                           std::uint16_t (&buffer)[7]) const;
  struct Attribution {
    std::string_view author, dynasty, title;  // UTF-8
  };
  Attribution AttributionOf(int lineLength, std::uint32_t line) const;
  // A poem's credit by its number (PoemOf); empty when out of range.
  Attribution PoemAttribution(std::uint32_t poem) const;
  // Whether a poem reads as verse rather than a gatha or a word game
  // (PlainVerse of its title), worked out once per poem and remembered:
  // the composer asks it of the same poems again and again. True out of
  // range, as for a poem with no title.
  bool PlainPoem(std::uint32_t poem) const;

  // Runs: the whole shi poems of one line length whose lines stand in order
  // (format::kRunPoems5). A place is a line's position in that table; the
  // lines of run poem r are the places [first, first + count).
  struct RunPoem {
    std::uint32_t poem = 0;  // for PoemAttribution
    std::uint32_t first = 0, count = 0;
  };
  std::uint32_t RunPoemCount(int lineLength) const;
  RunPoem RunPoemAt(int lineLength, std::uint32_t r) const;  // {0,0,0} out of range
  // The line at a place; UINT32_MAX out of range.
  std::uint32_t RunLine(int lineLength, std::uint32_t place) const;
  // Without looking its poem up: the place's line number in its poem modulo
  // 4, and the poem's lines left from it, itself included (at most
  // format::kRunLeftMax); {0, 0} out of range.
  struct PlaceInfo {
    int posMod4 = 0;
    int left = 0;
  };
  PlaceInfo RunPlaceInfo(int lineLength, std::uint32_t place) const;
  // A poem's author as its offset among the strings: equal offsets, the same poet.
  std::uint32_t AuthorKey(std::uint32_t poem) const;
  // The places of the run poems' lines holding gbk at position (0, the
  // middle or the end), ascending; empty for another position.
  std::span<const std::uint32_t> RunPostings(int lineLength, int position, std::uint16_t gbk) const;
  // The run poem holding a place (RunPoemCount when out of range).
  std::uint32_t RunPoemOfPlace(int lineLength, std::uint32_t place) const;
  // The run poem of a poem number, when it is one.
  std::optional<std::uint32_t> RunPoemOfRecord(int lineLength, std::uint32_t poem) const;
  // The lines numbered for a poem (PoemOf == poem), in corpus order: what the
  // index holds of a poem that is not a run poem. Empty when none.
  std::pair<std::uint32_t, std::uint32_t> LinesOfPoem(int lineLength, std::uint32_t poem) const;

  // Tone and rhyme class (0 unknown) of a GBK character.
  Tone ToneOf(std::uint16_t gbk) const;
  int RhymeOf(std::uint16_t gbk) const;
  // Unicode code point of a GBK character, 0 when none.
  char32_t ToUnicode(std::uint16_t gbk) const;
  // The characters whose lines may be adapted to gbk, best first: its
  // same-meaning variants (他 for 她), then characters of the same Mandarin
  // syllable and tone. At most format::kDonorCount; empty when none.
  std::span<const std::uint16_t> DonorsOf(std::uint16_t gbk) const;
  // How a typed character (traditional or simplified) is looked up.
  CharForms FormsOf(char32_t codePoint) const;

  // The character's meaning vector (format::kDimensions floats, unit
  // length); empty for a character too rare to have one.
  std::span<const float> VectorOf(std::uint16_t gbk) const;
  // The mean line vector, subtracted from every line's.
  std::span<const float> MeanLine() const;
  // A topic's centre (unit length); topic in 0..format::kTopicCount-1.
  std::span<const float> Topic(int topic) const;

 private:
  VerseIndex() = default;
  const format::Header& header() const { return *reinterpret_cast<const format::Header*>(base_); }
  // The range of one character in one of the index's list tables (postings
  // or run lists): per list kSlotCount + 1 starts, the lists back to back.
  std::span<const std::uint32_t> ListRange(format::Section starts, format::Section postings,
                                           format::Section listStart, int list, int slot) const;
  template <typename T>
  std::span<const T> section(format::Section s) const {
    const auto& ref = header().sections[s];
    return {reinterpret_cast<const T*>(base_ + ref.offset), ref.size / sizeof(T)};
  }

  struct Unmap {
    std::size_t size;
    void operator()(const unsigned char* p) const;
  };
  std::unique_ptr<const unsigned char, Unmap> map_{nullptr, Unmap{0}};
  // Per poem, PlainPoem's answer: 0 not yet known, 1 plain, 2 not. Any
  // thread may fill it in; each writes the same answer.
  std::unique_ptr<std::atomic<std::uint8_t>[]> plain_;
  const unsigned char* base_ = nullptr;
  std::uint64_t size_ = 0;
};

}  // namespace cangtou::poemsvc
