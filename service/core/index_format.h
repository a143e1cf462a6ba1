// The on-disk layout of the verse index, shared by the builder and the reader.
// Little-endian, every section 8-byte aligned, read through one mmap.
//
// Characters are GBK double-byte codes; a code's "slot" is its place in the
// GBK grid (lead 0x81..0xFE, trail 0x40..0xFE), so per-character tables are
// plain arrays indexed by slot.
#pragma once

#include <cstdint>

namespace cangtou::poemsvc::format {

inline constexpr char kMagic[8] = {'C', 'T', 'V', 'E', 'R', 'S', 'E', '1'};
inline constexpr std::uint32_t kFormatVersion = 5;
inline constexpr int kDonorCount = 8;

inline constexpr int kLeadFirst = 0x81, kLeadLast = 0xFE;
inline constexpr int kTrailFirst = 0x40, kTrailLast = 0xFE;
inline constexpr int kTrailCount = kTrailLast - kTrailFirst + 1;
inline constexpr int kSlotCount = (kLeadLast - kLeadFirst + 1) * kTrailCount;

// -1 for a code outside the double-byte grid.
constexpr int SlotOfGbk(std::uint16_t code) {
  const int lead = code >> 8, trail = code & 0xFF;
  if (lead < kLeadFirst || lead > kLeadLast || trail < kTrailFirst || trail > kTrailLast) return -1;
  return (lead - kLeadFirst) * kTrailCount + (trail - kTrailFirst);
}
constexpr std::uint16_t GbkOfSlot(int slot) {
  return static_cast<std::uint16_t>(((slot / kTrailCount + kLeadFirst) << 8) |
                                    (slot % kTrailCount + kTrailFirst));
}

// A posting is a line number in its low 21 bits and the line's class above
// it, ordered so that one sorted list per character groups the lines as
// (regulated first, then level/oblique end, then the tone of its 2nd
// character, then topic, then rhyme class): every query the composer makes
// is one contiguous range. Within a class, lines keep corpus order, so the
// shi (numbered first) are the front of every range.
inline constexpr int kLineBits = 21;
inline constexpr std::uint32_t kLineMask = (1u << kLineBits) - 1;
inline constexpr std::uint32_t kMaxLines = 1u << kLineBits;
inline constexpr int kClassShift = kLineBits;
inline constexpr int kRhymeBits = 4;  // 0 = unknown, 1..14
inline constexpr int kTopicBits = 4;
inline constexpr int kTopicCount = 1 << kTopicBits;
inline constexpr int kTopicShift = kRhymeBits;
inline constexpr int kSecondObliqueShift = kTopicShift + kTopicBits;
inline constexpr int kObliqueShift = kSecondObliqueShift + 1;
inline constexpr int kIrregularShift = kObliqueShift + 1;
inline constexpr std::uint32_t kClassLimit = 1u << (kIrregularShift + 1);  // classes < this
static_assert(kLineBits + kIrregularShift + 1 == 32);

// What a posting's class says about its line.
struct LineClass {
  bool regulated =
      true;  // 2nd/4th(/6th) alternate, no three level tones at the end, no lone level tone
  bool obliqueEnd = false;     // the last character is read oblique
  bool secondOblique = false;  // the 2nd character is read oblique
  int topic = 0;               // 0..kTopicCount-1
  int rhyme = 0;               // 0..14
};

constexpr std::uint32_t ClassBits(const LineClass& c) {
  return (c.regulated ? 0u : 1u) << kIrregularShift | (c.obliqueEnd ? 1u : 0u) << kObliqueShift |
         (c.secondOblique ? 1u : 0u) << kSecondObliqueShift |
         static_cast<std::uint32_t>(c.topic) << kTopicShift | static_cast<std::uint32_t>(c.rhyme);
}
constexpr std::uint32_t MakePosting(std::uint32_t line, const LineClass& c) {
  return ClassBits(c) << kClassShift | (line & kLineMask);
}
constexpr LineClass ClassOf(std::uint32_t posting) {
  const std::uint32_t c = posting >> kClassShift;
  return {.regulated = ((c >> kIrregularShift) & 1) == 0,
          .obliqueEnd = ((c >> kObliqueShift) & 1) != 0,
          .secondOblique = ((c >> kSecondObliqueShift) & 1) != 0,
          .topic = static_cast<int>((c >> kTopicShift) & (kTopicCount - 1)),
          .rhyme = static_cast<int>(c & ((1u << kRhymeBits) - 1))};
}

// Character vectors: how characters stand together in the corpus's poems,
// kDimensions numbers each; a line's vector is the normalised sum of its
// characters' minus the corpus's mean line.
inline constexpr int kDimensions = 64;

// The posting lists: which character position of which line length each
// one files lines by. Positions 2 and 4 of a 7-character line are the head
// and the middle of its last five characters, for 5-character lines cut
// from 7-character ones.
inline constexpr int kListCount = 8;
struct ListKey {
  int lineLength;
  int position;
};
inline constexpr ListKey kLists[kListCount] = {{5, 0}, {5, 2}, {5, 4}, {7, 0},
                                               {7, 3}, {7, 6}, {7, 2}, {7, 4}};
constexpr int ListOf(int lineLength, int position) {
  for (int i = 0; i < kListCount; ++i)
    if (kLists[i].lineLength == lineLength && kLists[i].position == position) return i;
  return -1;
}

enum Section : int {
  kText5,    // line count * 10 bytes: the 5-character lines, GBK
  kText7,    // line count * 14 bytes
  kPoemOf5,  // u32 per line: its poem
  kPoemOf7,
  kStarts,     // per list (kLists order) kSlotCount + 1 u32: posting range per character
  kPostings,   // the lists back to back, u32 postings; kStarts offsets count from the list's start
  kListStart,  // kListCount + 1 u32: where each list begins in kPostings, and the total
  kFiller5,    // sorted u32 postings of every line, for lines with no name character
  kFiller7,
  kPoems,         // PoemRecord per poem
  kStrings,       // UTF-8, each NUL-terminated
  kCharInfo,      // CharInfo per slot
  kGbkToUnicode,  // u32 per slot, 0 when the slot holds no character
  kNameForms,     // NameForm, sorted by code point: how a typed character is looked up
  kDonors,        // per slot kDonorCount GBK codes (0 = none): whose lines to adapt to it
  kVectorOf,      // u16 per slot: its row in kVectors, 0 = none (row 0 is all zeros)
  kVectors,       // float rows of kDimensions, unit length
  kMeanLine,      // kDimensions floats: the mean line vector
  kTopics,        // kTopicCount rows of kDimensions floats: topic centres, unit length
  // Whole shi poems of one line length (an even count of lines, at least
  // four, every line indexed): their lines in order, so consecutive lines
  // of one real poem can be taken together.
  kRunPoems5,  // RunPoemRecord per poem, then one sentinel {0, total lines}
  kRunPoems7,
  kRunLines5,  // u32 per place, poem after poem: RunEntry
  kRunLines7,
  kRunStarts,     // per run list (kRunLists order) kSlotCount + 1 u32: range per character
  kRunPostings,   // the run lists back to back: ascending places in kRunLines
  kRunListStart,  // kRunListCount + 1 u32: where each run list begins, and the total
  kSectionCount
};

struct SectionRef {
  std::uint64_t offset;
  std::uint64_t size;
};

struct Header {
  char magic[8];
  std::uint32_t formatVersion;
  std::uint32_t headerSize;
  char corpusVersion[48];  // NUL-terminated, e.g. "chinese-poetry 2.0.1"
  std::uint32_t lineCount[2];
  std::uint32_t shiLineCount[2];  // lines numbered below this come from the shi collections
  std::uint32_t poemCount;
  std::uint32_t nameFormCount;
  SectionRef sections[kSectionCount];
};

struct PoemRecord {
  std::uint32_t author;  // offset in kStrings
  std::uint32_t title;
  std::uint32_t dynasty;
};

// The run lists: the places (positions in kRunLines) of the lines holding a
// character at a line's head, middle or end, so that lines of one poem
// standing one after the other are found by intersecting two lists.
inline constexpr int kRunListCount = 6;
inline constexpr ListKey kRunLists[kRunListCount] = {{5, 0}, {5, 2}, {5, 4},
                                                     {7, 0}, {7, 3}, {7, 6}};
constexpr int RunListOf(int lineLength, int position) {
  for (int i = 0; i < kRunListCount; ++i)
    if (kRunLists[i].lineLength == lineLength && kRunLists[i].position == position) return i;
  return -1;
}

// A place in kRunLines: the line's number in the low kLineBits, and what a
// search for runs asks first without looking the poem up: the line's number
// in its poem modulo 4 (where its couplet and quatrain fall) and how many of
// the poem's lines are left from it, itself included (at most 63).
inline constexpr int kRunLeftShift = kLineBits;
inline constexpr std::uint32_t kRunLeftMax = 63;
inline constexpr int kRunPosShift = kLineBits + 6;
constexpr std::uint32_t RunEntry(std::uint32_t line, std::uint32_t pos, std::uint32_t left) {
  return (line & kLineMask) | (left < kRunLeftMax ? left : kRunLeftMax) << kRunLeftShift |
         (pos & 3) << kRunPosShift;
}

// A poem whose lines stand in order in kRunLines: from `first` up to the
// next record's first.
struct RunPoemRecord {
  std::uint32_t poem;   // its PoemRecord, for the credit
  std::uint32_t first;  // its first line's place in kRunLines
};

// Tone: 0 unknown, 1 level (平), 2 oblique (仄), 3 either (the corpus reads
// it both ways about as often); rhyme 0 unknown or 1..14.
struct CharInfo {
  std::uint8_t rhyme;
  std::uint8_t tone;
};

// A typed code point, the GBK character its lines are filed under (the
// simplified form when it has one) and up to three other forms to try.
struct NameForm {
  std::uint32_t codePoint;
  std::uint16_t primary;  // 0 when none
  std::uint16_t variants[3];
};

}  // namespace cangtou::poemsvc::format
