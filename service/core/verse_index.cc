/*
 * Opens a verse index by mapping the file read-only, checks its header and table sizes once, then
 * answers lookups straight from the mapped sections. Open checks what some accessors then index
 * without further checks: section bounds, posting-list offsets, vector rows and the string
 * terminator. The other lookups check their own arguments and return an empty span, zero, a count
 * or UINT32_MAX. Postings and RunPostings share ListRange, and the run-table readers share the
 * sentinel-closed record layout. The only mutable state is plain_, a per-poem cache that PlainPoem
 * fills on demand.
 */
#include "service/core/verse_index.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>

#include "service/core/plain_verse.h"

namespace cangtou::poemsvc {
namespace {

// Maps a line length to its index in the two-entry header arrays and section pairs: 5 to 0, 7 to
// 1, anything else to -1, which callers turn into an empty or sentinel result.
int LengthIndex(int lineLength) { return lineLength == 5 ? 0 : lineLength == 7 ? 1 : -1; }

// Gives back the pages of a table read once through: a lookup needs only
// one or two of them, which come back from the page cache when read again.
// The mapping is private and never written, so nothing is lost.
template <typename T>
void ReleasePages(std::span<const T> table) {
  if (table.empty()) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // madvise needs a page-aligned start, so the start is rounded down; the end need not be aligned.
  // A shared edge page may be dropped too, which costs only a re-read from the file.
  const auto from = reinterpret_cast<std::uintptr_t>(table.data()) / page * page;
  const auto to = reinterpret_cast<std::uintptr_t>(table.data() + table.size());
  madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

}  // namespace

void VerseIndex::Unmap::operator()(const unsigned char* p) const {
  // A null pointer, as in a default-constructed or moved-from index, is not unmapped.
  if (p) munmap(const_cast<unsigned char*>(p), size);
}

VerseIndex::~VerseIndex() = default;

Result<VerseIndex> VerseIndex::Open(const std::string& path) {
  using namespace format;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure{path + ": " + std::strerror(errno)};
  struct stat st {};
  // Files shorter than Header are rejected before mapping, so header() can be read below without a
  // size check.
  if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(Header))) {
    ::close(fd);
    return Failure{path + ": not a verse index (too short)"};
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  // The descriptor is closed right after mmap; the mapping stays valid without it.
  void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) return Failure{path + ": mmap: " + std::strerror(errno)};
  // Requests touch a few scattered pages; read-ahead would only swell memory.
  madvise(p, size, MADV_RANDOM);

  VerseIndex index;
  // map_ owns the mapping from here. Any early return below destroys index, which unmaps the file
  // with the stored size.
  index.map_ = {static_cast<const unsigned char*>(p), Unmap{size}};
  index.base_ = static_cast<const unsigned char*>(p);
  index.size_ = size;

  const Header& h = index.header();
  auto bad = [&](const std::string& why) {
    return Failure{path + ": not a usable verse index (" + why + ")"};
  };
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) return bad("wrong magic");
  if (h.formatVersion != kFormatVersion || h.headerSize != sizeof(Header))
    return bad("format version " + std::to_string(h.formatVersion) + ", expected " +
               std::to_string(kFormatVersion) + "; rebuild it with cangtou-index");
  if (std::memchr(h.corpusVersion, 0, sizeof h.corpusVersion) == nullptr)
    return bad("corpus version unterminated");
  for (int s = 0; s < kSectionCount; ++s) {
    const SectionRef& r = h.sections[s];
    // Offsets must be multiples of 8 so that typed section spans are aligned. The size is compared
    // against size - offset rather than offset + size, so the sum cannot overflow; offset > size
    // is checked first.
    if (r.offset % 8 != 0 || r.offset > size || r.size > size - r.offset)
      return bad("section " + std::to_string(s) + " out of bounds");
  }
  if (h.lineCount[0] >= kMaxLines || h.lineCount[1] >= kMaxLines) return bad("too many lines");
  auto need = [&](Section s, std::uint64_t bytes) { return h.sections[s].size == bytes; };
  // Each fixed table must match its count exactly. Text takes two bytes per character, so 1000
  // five-character lines need 10000 bytes of text and 4000 of poem numbers. The vector table must
  // hold at least one whole row of kDimensions floats.
  if (!need(kText5, std::uint64_t{h.lineCount[0]} * 10) ||
      !need(kText7, std::uint64_t{h.lineCount[1]} * 14) ||
      !need(kPoemOf5, std::uint64_t{h.lineCount[0]} * 4) ||
      !need(kPoemOf7, std::uint64_t{h.lineCount[1]} * 4) ||
      !need(kStarts, std::uint64_t{kListCount} * (kSlotCount + 1) * 4) ||
      !need(kListStart, (kListCount + 1) * 4) ||
      !need(kPoems, std::uint64_t{h.poemCount} * sizeof(PoemRecord)) ||
      !need(kCharInfo, std::uint64_t{kSlotCount} * sizeof(CharInfo)) ||
      !need(kGbkToUnicode, std::uint64_t{kSlotCount} * 4) ||
      !need(kNameForms, std::uint64_t{h.nameFormCount} * sizeof(NameForm)) ||
      !need(kDonors, std::uint64_t{kSlotCount} * kDonorCount * 2) ||
      !need(kVectorOf, std::uint64_t{kSlotCount} * 2) ||
      h.sections[kVectors].size < kDimensions * sizeof(float) ||
      h.sections[kVectors].size % (kDimensions * sizeof(float)) != 0 ||
      !need(kMeanLine, kDimensions * sizeof(float)) ||
      !need(kTopics, std::uint64_t{kTopicCount} * kDimensions * sizeof(float)))
    return bad("section sizes disagree with the counts");
  // The run tables: a sentinel closes the records; their entries are
  // checked where they are read.
  for (int l = 0; l < 2; ++l) {
    const Section records = l == 0 ? kRunPoems5 : kRunPoems7;
    const Section runLines = l == 0 ? kRunLines5 : kRunLines7;
    // At least one record is required, because the last record is a sentinel whose first closes
    // the previous run. This lets RunPoemCount use size - 1 and RunPoemAt read records[r + 1].
    if (h.sections[records].size < sizeof(RunPoemRecord) ||
        h.sections[records].size % sizeof(RunPoemRecord) != 0 || h.sections[runLines].size % 4 != 0)
      return bad("run tables");
  }
  if (!need(kRunStarts, std::uint64_t{kRunListCount} * (kSlotCount + 1) * 4) ||
      !need(kRunListStart, (kRunListCount + 1) * 4))
    return bad("run lists");
  {
    auto runStart = index.section<std::uint32_t>(kRunListStart);
    auto runStarts = index.section<std::uint32_t>(kRunStarts);
    // The list offsets into kRunPostings must start at 0, never decrease and end at its size. Each
    // list's slot table must start at 0, never decrease and end at the list's length. With this,
    // ListRange never needs a check.
    if (runStart[0] != 0 ||
        runStart[kRunListCount] != index.section<std::uint32_t>(kRunPostings).size())
      return bad("run lists");
    for (int l = 0; l < kRunListCount; ++l) {
      if (runStart[l] > runStart[l + 1]) return bad("run lists");
      const std::uint32_t* t = runStarts.data() + l * (kSlotCount + 1);
      if (t[0] != 0 || t[kSlotCount] != runStart[l + 1] - runStart[l]) return bad("run lists");
      for (int i = 0; i < kSlotCount; ++i)
        if (t[i] > t[i + 1]) return bad("run lists");
    }
  }
  // Posting ranges must stay inside their lists, so a lookup never reads
  // past them; the tables are small, so check them all once.
  auto lists = index.section<std::uint32_t>(kListStart);
  const std::size_t postings = index.section<std::uint32_t>(kPostings).size();
  // The same prefix checks apply to the main postings that Postings reads.
  if (lists[kListCount] != postings) return bad("posting lists");
  auto starts = index.section<std::uint32_t>(kStarts);
  for (int l = 0; l < kListCount; ++l) {
    if (lists[l] > lists[l + 1]) return bad("posting lists");
    const std::uint32_t* t = starts.data() + l * (kSlotCount + 1);
    if (t[0] != 0 || t[kSlotCount] != lists[l + 1] - lists[l]) return bad("posting table");
    for (int i = 0; i < kSlotCount; ++i)
      if (t[i] > t[i + 1]) return bad("posting table");
  }
  if (h.shiLineCount[0] > h.lineCount[0] || h.shiLineCount[1] > h.lineCount[1])
    return bad("shi line counts");
  // Row 0 exists by the size check above. Every kVectorOf entry must name an existing row, so
  // VectorOf can use it unchecked.
  const std::size_t rows = h.sections[kVectors].size / (kDimensions * sizeof(float));
  for (std::uint16_t row : index.section<std::uint16_t>(kVectorOf))
    if (row >= rows) return bad("vector table");
  // The checks read the whole of these tables; the program needs none of it
  // kept, least of all while its window starts beside the service.
  ReleasePages(starts);
  ReleasePages(index.section<std::uint32_t>(kRunStarts));
  ReleasePages(index.section<std::uint16_t>(kVectorOf));
  auto strings = index.section<char>(kStrings);
  // A closing NUL lets PoemAttribution build a string_view from any in-range offset without
  // running past the section.
  if (strings.empty() || strings.back() != '\0') return bad("strings");
  // Value-initialised: every poem "not yet known".
  index.plain_ = std::make_unique<std::atomic<std::uint8_t>[]>(h.poemCount);
  return index;
}

// Open checked that the field holds a NUL, so the view ends inside it.
std::string_view VerseIndex::corpusVersion() const { return header().corpusVersion; }

std::uint32_t VerseIndex::lineCount(int lineLength) const {
  const int l = LengthIndex(lineLength);
  return l < 0 ? 0 : header().lineCount[l];
}

std::uint32_t VerseIndex::shiLineCount(int lineLength) const {
  const int l = LengthIndex(lineLength);
  return l < 0 ? 0 : header().shiLineCount[l];
}

// Out-of-range lengths or lines give UINT32_MAX, for which PoemAttribution returns empty fields.
std::uint32_t VerseIndex::PoemOf(int lineLength, std::uint32_t line) const {
  const int l = LengthIndex(lineLength);
  if (l < 0 || line >= header().lineCount[l]) return UINT32_MAX;
  return section<std::uint32_t>(l == 0 ? format::kPoemOf5 : format::kPoemOf7)[line];
}

std::span<const std::uint32_t> VerseIndex::Postings(int lineLength, int position,
                                                    std::uint16_t gbk) const {
  // A position or code with no list or slot gives -1, and either case yields an empty span.
  const int list = format::ListOf(lineLength, position);
  const int slot = format::SlotOfGbk(gbk);
  if (list < 0 || slot < 0) return {};
  return ListRange(format::kStarts, format::kPostings, format::kListStart, list, slot);
}

std::span<const std::uint32_t> VerseIndex::ListRange(format::Section starts,
                                                     format::Section postings,
                                                     format::Section listStart, int list,
                                                     int slot) const {
  // Each list has kSlotCount + 1 offsets relative to the list's start, so slot s covers table[s]
  // up to table[s + 1]. Open checked that these offsets stay inside the list.
  const std::uint32_t* table =
      section<std::uint32_t>(starts).data() + list * (format::kSlotCount + 1);
  const std::uint32_t* all =
      section<std::uint32_t>(postings).data() + section<std::uint32_t>(listStart)[list];
  return {all + table[slot], all + table[slot + 1]};
}

std::span<const std::uint32_t> VerseIndex::Filler(int lineLength) const {
  const int l = LengthIndex(lineLength);
  if (l < 0) return {};
  return section<std::uint32_t>(l == 0 ? format::kFiller5 : format::kFiller7);
}

std::span<const std::uint16_t> VerseIndex::LineCodes(int lineLength, std::uint32_t line,
                                                     std::uint16_t (&buffer)[7]) const {
  const int l = LengthIndex(lineLength);
  if (l < 0 || line >= header().lineCount[l]) return {};
  // Each line is lineLength two-byte codes, high byte first, e.g. bytes D5 C5 give 0xD5C5. The
  // span returned points into the caller's buffer, so it is valid only as long as that buffer;
  // seven entries fit both lengths.
  const unsigned char* p = base_ +
                           header().sections[l == 0 ? format::kText5 : format::kText7].offset +
                           std::size_t{line} * static_cast<std::size_t>(lineLength) * 2;
  for (int i = 0; i < lineLength; ++i)
    buffer[i] = static_cast<std::uint16_t>(p[2 * i] << 8 | p[2 * i + 1]);
  return {buffer, static_cast<std::size_t>(lineLength)};
}

VerseIndex::Attribution VerseIndex::AttributionOf(int lineLength, std::uint32_t line) const {
  return PoemAttribution(PoemOf(lineLength, line));
}

bool VerseIndex::PlainPoem(std::uint32_t poem) const {
  // A poem number out of range is judged on an empty title, and the answer is not cached.
  if (poem >= header().poemCount) return PlainVerse({});
  std::atomic<std::uint8_t>& known = plain_[poem];
  // Zero means not yet known, 1 plain, 2 not plain. Relaxed order is enough: threads that race
  // compute the same answer from read-only data and store the same value.
  if (const std::uint8_t k = known.load(std::memory_order_relaxed)) return k == 1;
  const bool plain = PlainVerse(PoemAttribution(poem).title);
  known.store(plain ? 1 : 2, std::memory_order_relaxed);
  return plain;
}

// Offsets past the string table give empty views. In-range ones end at the next NUL, which Open
// guaranteed exists.
VerseIndex::Attribution VerseIndex::PoemAttribution(std::uint32_t poem) const {
  auto poems = section<format::PoemRecord>(format::kPoems);
  if (poem >= poems.size()) return {};
  auto strings = section<char>(format::kStrings);
  auto str = [&](std::uint32_t off) -> std::string_view {
    return off < strings.size() ? std::string_view(strings.data() + off) : std::string_view();
  };
  const format::PoemRecord& r = poems[poem];
  return {str(r.author), str(r.dynasty), str(r.title)};
}

std::uint32_t VerseIndex::RunPoemCount(int lineLength) const {
  const int l = LengthIndex(lineLength);
  if (l < 0) return 0;
  return static_cast<std::uint32_t>(
      section<format::RunPoemRecord>(l == 0 ? format::kRunPoems5 : format::kRunPoems7).size() - 1);
}

VerseIndex::RunPoem VerseIndex::RunPoemAt(int lineLength, std::uint32_t r) const {
  const int l = LengthIndex(lineLength);
  if (l < 0 || r >= RunPoemCount(lineLength)) return {};
  auto records = section<format::RunPoemRecord>(l == 0 ? format::kRunPoems5 : format::kRunPoems7);
  const auto total = static_cast<std::uint32_t>(
      section<std::uint32_t>(l == 0 ? format::kRunLines5 : format::kRunLines7).size());
  // Both bounds are clamped to the run-line count, and next is kept at or after first. Whatever
  // the records hold, the run stays inside kRunLines and has a length of zero or more.
  const std::uint32_t first = std::min(records[r].first, total);
  const std::uint32_t next = std::min(std::max(records[r + 1].first, first), total);
  return {records[r].poem, first, next - first};
}

std::uint32_t VerseIndex::RunLine(int lineLength, std::uint32_t place) const {
  const int l = LengthIndex(lineLength);
  if (l < 0) return UINT32_MAX;
  auto lines = section<std::uint32_t>(l == 0 ? format::kRunLines5 : format::kRunLines7);
  if (place >= lines.size()) return UINT32_MAX;
  // The entry packs the line number under kLineMask, with the fields RunPlaceInfo reads above it.
  // A line number at or past the line count gives UINT32_MAX.
  const std::uint32_t line = lines[place] & format::kLineMask;
  return line < header().lineCount[l] ? line : UINT32_MAX;
}

VerseIndex::PlaceInfo VerseIndex::RunPlaceInfo(int lineLength, std::uint32_t place) const {
  const int l = LengthIndex(lineLength);
  if (l < 0) return {};
  auto lines = section<std::uint32_t>(l == 0 ? format::kRunLines5 : format::kRunLines7);
  if (place >= lines.size()) return {};
  const std::uint32_t e = lines[place];
  // The position is two bits at kRunPosShift; the other field lies at kRunLeftShift, masked by
  // kRunLeftMax. A place past the table gives the default PlaceInfo.
  return {static_cast<int>((e >> format::kRunPosShift) & 3),
          static_cast<int>((e >> format::kRunLeftShift) & format::kRunLeftMax)};
}

std::uint32_t VerseIndex::AuthorKey(std::uint32_t poem) const {
  auto poems = section<format::PoemRecord>(format::kPoems);
  // The key is the record's author string offset; an out-of-range poem gives UINT32_MAX.
  return poem < poems.size() ? poems[poem].author : UINT32_MAX;
}

std::span<const std::uint32_t> VerseIndex::RunPostings(int lineLength, int position,
                                                       std::uint16_t gbk) const {
  const int list = format::RunListOf(lineLength, position);
  const int slot = format::SlotOfGbk(gbk);
  if (list < 0 || slot < 0) return {};
  return ListRange(format::kRunStarts, format::kRunPostings, format::kRunListStart, list, slot);
}

std::uint32_t VerseIndex::RunPoemOfPlace(int lineLength, std::uint32_t place) const {
  const int l = LengthIndex(lineLength);
  if (l < 0) return 0;
  auto records = section<format::RunPoemRecord>(l == 0 ? format::kRunPoems5 : format::kRunPoems7);
  const auto count = static_cast<std::uint32_t>(records.size() - 1);
  // Places outside the run lines map to count, one past the last run poem, so they never equal a
  // real run poem when PoemsHolding compares neighbouring places.
  if (place >= section<std::uint32_t>(l == 0 ? format::kRunLines5 : format::kRunLines7).size())
    return count;
  // upper_bound over all records but the sentinel finds the first record that starts after place;
  // the record before it holds place. With firsts 0, 4, 9 and place 5, it stops at 9 and returns
  // 1.
  auto it =
      std::upper_bound(records.begin(), records.end() - 1, place,
                       [](std::uint32_t p, const format::RunPoemRecord& r) { return p < r.first; });
  // A place before the first record's start belongs to no poem and gives count.
  if (it == records.begin()) return count;
  return static_cast<std::uint32_t>(it - records.begin() - 1);
}

std::optional<std::uint32_t> VerseIndex::RunPoemOfRecord(int lineLength, std::uint32_t poem) const {
  const int l = LengthIndex(lineLength);
  if (l < 0) return std::nullopt;
  auto records = section<format::RunPoemRecord>(l == 0 ? format::kRunPoems5 : format::kRunPoems7);
  // lower_bound needs the records sorted by poem number. The sentinel is left out of the search,
  // so reaching it means the poem has no run.
  auto it =
      std::lower_bound(records.begin(), records.end() - 1, poem,
                       [](const format::RunPoemRecord& r, std::uint32_t p) { return r.poem < p; });
  if (it == records.end() - 1 || it->poem != poem) return std::nullopt;
  return static_cast<std::uint32_t>(it - records.begin());
}

std::pair<std::uint32_t, std::uint32_t> VerseIndex::LinesOfPoem(int lineLength,
                                                                std::uint32_t poem) const {
  const int l = LengthIndex(lineLength);
  if (l < 0) return {0, 0};
  auto poemOf = section<std::uint32_t>(l == 0 ? format::kPoemOf5 : format::kPoemOf7);
  // equal_range needs kPoemOf sorted, so a poem's lines are contiguous. The result is the
  // half-open range of its line numbers, from == to when it has none.
  auto [from, to] = std::equal_range(poemOf.begin(), poemOf.end(), poem);
  return {static_cast<std::uint32_t>(from - poemOf.begin()),
          static_cast<std::uint32_t>(to - poemOf.begin())};
}

Tone VerseIndex::ToneOf(std::uint16_t gbk) const {
  const int slot = format::SlotOfGbk(gbk);
  if (slot < 0) return Tone::kUnknown;
  const std::uint8_t t = section<format::CharInfo>(format::kCharInfo)[slot].tone;
  // Stored values past Tone::kEither read as kUnknown, so the cast never yields a value outside
  // the enum's named range.
  return t <= static_cast<std::uint8_t>(Tone::kEither) ? static_cast<Tone>(t) : Tone::kUnknown;
}

int VerseIndex::RhymeOf(std::uint16_t gbk) const {
  const int slot = format::SlotOfGbk(gbk);
  if (slot < 0) return 0;
  const int r = section<format::CharInfo>(format::kCharInfo)[slot].rhyme;
  // Zero serves as "no class"; stored values above kRhymeClassCount also read as 0.
  return r <= kRhymeClassCount ? r : 0;
}

char32_t VerseIndex::ToUnicode(std::uint16_t gbk) const {
  const int slot = format::SlotOfGbk(gbk);
  if (slot < 0) return 0;
  // Zero when the code has no slot; RunFinder's constructor skips such codes.
  return section<std::uint32_t>(format::kGbkToUnicode)[slot];
}

std::span<const std::uint16_t> VerseIndex::DonorsOf(std::uint16_t gbk) const {
  const int slot = format::SlotOfGbk(gbk);
  if (slot < 0) return {};
  auto all =
      section<std::uint16_t>(format::kDonors)
          .subspan(static_cast<std::size_t>(slot) * format::kDonorCount, format::kDonorCount);
  // Each slot holds kDonorCount entries padded with zeros. The span ends at the first zero, so a
  // donor list never contains code 0.
  std::size_t n = 0;
  while (n < all.size() && all[n]) ++n;
  return all.first(n);
}

std::span<const float> VerseIndex::VectorOf(std::uint16_t gbk) const {
  const int slot = format::SlotOfGbk(gbk);
  // Row 0 means no vector, both for codes without a slot and for slots mapped to row 0. Other rows
  // were range-checked in Open.
  const std::size_t row = slot < 0 ? 0 : section<std::uint16_t>(format::kVectorOf)[slot];
  if (row == 0) return {};
  return section<float>(format::kVectors).subspan(row * format::kDimensions, format::kDimensions);
}

std::span<const float> VerseIndex::MeanLine() const { return section<float>(format::kMeanLine); }

std::span<const float> VerseIndex::Topic(int topic) const {
  // The topic number is masked with kTopicCount - 1 rather than range-checked.
  return section<float>(format::kTopics)
      .subspan(static_cast<std::size_t>(topic & (format::kTopicCount - 1)) * format::kDimensions,
               format::kDimensions);
}

CharForms VerseIndex::FormsOf(char32_t codePoint) const {
  auto forms = section<format::NameForm>(format::kNameForms);
  // The binary search needs kNameForms sorted by code point. An unknown code point gives a
  // default-constructed CharForms.
  auto it = std::lower_bound(forms.begin(), forms.end(), codePoint,
                             [](const format::NameForm& f, char32_t c) { return f.codePoint < c; });
  CharForms out;
  if (it == forms.end() || it->codePoint != codePoint) return out;
  out.primary = it->primary;
  std::copy(std::begin(it->variants), std::end(it->variants), out.variants);
  return out;
}

}  // namespace cangtou::poemsvc
