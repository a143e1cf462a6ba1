// A damaged verse index: the fixture index (built from the tests' small
// corpus) with the input's damage done to it, bytes overwritten anywhere (the
// header included) or the file cut short. Opening it must refuse it or give an
// index that every lookup and the composer can serve from without reading
// outside the file: no crash, no sanitizer report, no hang.
//
// The input is a list of records; the first byte of each says what it does:
//   0..2 (mod 4): overwrite; then u8 where (0 the header, 1+s section s),
//                 u32 offset in it (little-endian, modulo its size),
//                 u8 count (at most 32) and the bytes;
//   3 (mod 4):    cut; then u32 size (modulo the file's).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "service/core/compose.h"
#include "service/core/index_format.h"
#include "service/core/verse_index.h"

namespace {

using namespace cangtou::poemsvc;
namespace fmt = cangtou::poemsvc::format;

std::vector<unsigned char> baseline;
int file = -1;     // a memory file that holds the index under test
std::string path;  // its name for VerseIndex::Open

void Check(bool ok) {
  if (!ok) std::abort();
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  bool empty() const { return at_ >= in_.size(); }
  std::uint8_t Byte() { return at_ < in_.size() ? in_[at_++] : 0; }
  std::uint32_t Word() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{Byte()} << (8 * i);
    return v;
  }
  std::span<const std::uint8_t> Take(std::size_t n) {
    n = std::min(n, in_.size() - std::min(at_, in_.size()));
    const auto s = in_.subspan(at_, n);
    at_ += n;
    return s;
  }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
};

// Where a section of the undamaged index lies.
std::pair<std::uint64_t, std::uint64_t> Span(int where) {
  if (where == 0) return {0, sizeof(fmt::Header)};
  fmt::Header h;
  std::memcpy(&h, baseline.data(), sizeof h);
  const fmt::SectionRef& r = h.sections[(where - 1) % fmt::kSectionCount];
  return {r.offset, r.size};
}

void Put(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  Check(::pwrite(file, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
        static_cast<ssize_t>(bytes.size()));
}

// Applies the damage; returns the ranges to put back afterwards.
std::vector<std::pair<std::uint64_t, std::uint64_t>> Damage(Reader in) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> touched;
  for (int records = 0; !in.empty() && records < 16; ++records) {
    const std::uint8_t op = in.Byte();
    if (op % 4 == 3) {
      const std::uint64_t size = in.Word() % baseline.size();
      Check(::ftruncate(file, static_cast<off_t>(size)) == 0);
      touched.emplace_back(size, baseline.size() - size);
      continue;
    }
    const auto [start, length] = Span(in.Byte());
    const std::uint32_t offset = in.Word();
    const auto bytes = in.Take(std::min<std::size_t>(in.Byte(), 32));
    if (length == 0) continue;
    const std::uint64_t at = start + offset % length;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), baseline.size() - at));
    Put(at, bytes.first(n));
    touched.emplace_back(at, n);
  }
  return touched;
}

void Restore(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& touched) {
  Check(::ftruncate(file, static_cast<off_t>(baseline.size())) == 0);
  for (const auto& [at, n] : touched) Put(at, {baseline.data() + at, n});
}

// Everything a request can reach, on characters the fixture corpus holds.
void Serve(const VerseIndex& index) {
  (void)index.corpusVersion();
  for (const int length : {5, 7}) {
    std::uint16_t buffer[7];
    for (const std::uint32_t posting : index.Filler(length)) {
      (void)index.LineCodes(length, posting & fmt::kLineMask, buffer);
      (void)index.AttributionOf(length, posting & fmt::kLineMask);
    }
  }
  for (const char32_t c : U"春风明月张李白花山") {
    const CharForms forms = index.FormsOf(c);
    for (const int length : {5, 7})
      for (int position = 0; position < length; ++position)
        (void)index.Postings(length, position, forms.primary).size();
    (void)index.ToneOf(forms.primary);
    (void)index.RhymeOf(forms.primary);
    (void)index.ToUnicode(forms.primary);
    (void)index.DonorsOf(forms.primary);
  }
  std::uint64_t seed = 1;
  for (const char32_t* name : {U"春风明月", U"张李", U"白花山春风明月张"}) {
    for (const int length : {5, 7}) {
      for (const Placement placement : {Placement::kHead, Placement::kTail, Placement::kMiddle}) {
        const PoemRequest request{name, length, placement, RhymeScheme::kQuatrain, seed++};
        Check(ComposePoem(index, request).lines.size() >= 4);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::ifstream in(CANGTOU_FIXTURE_INDEX, std::ios::binary);
  baseline.assign(std::istreambuf_iterator<char>(in), {});
  if (baseline.size() < sizeof(fmt::Header) || !VerseIndex::Open(CANGTOU_FIXTURE_INDEX)) {
    std::fprintf(stderr, "no usable fixture index at %s\n", CANGTOU_FIXTURE_INDEX);
    std::abort();
  }
  file = ::memfd_create("verse.idx", MFD_CLOEXEC);
  Check(file >= 0);
  Restore({{0, baseline.size()}});
  path = "/proc/self/fd/" + std::to_string(file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto touched = Damage(Reader({data, size}));
  if (const auto index = VerseIndex::Open(path)) Serve(*index);
  Restore(touched);
  return 0;
}
