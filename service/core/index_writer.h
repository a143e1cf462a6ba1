// Writing the index file: the header and the sections, each set by its
// format::Section and laid out 8-byte aligned in the enum's order, so the
// order on disk cannot drift from the format. A new section is an enum
// entry and one Set call.
//
//   IndexWriter writer;
//   writer.Set(format::kText5, lines5.text);
//   ...  // every section
//   Result<std::uint64_t> bytes = writer.Write(header, path);
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "service/core/index_format.h"
#include "service/core/result.h"

namespace cangtou::poemsvc {

class IndexWriter {
 public:
  // The bytes of a section: any contiguous container of plain values. The
  // container must outlive Write.
  template <typename Container>
  void Set(format::Section section, const Container& values) {
    parts_[section] = std::as_bytes(std::span(values.data(), values.size()));
    set_[section] = true;
  }

  // Fills in the header's magic, version, size and section table, and
  // writes through a temporary file renamed into place, so a reader never
  // sees half an index. Fails when a section was never set, or on a write
  // error. Returns the file's size.
  [[nodiscard]] Result<std::uint64_t> Write(format::Header header, const std::string& path) const;

 private:
  std::array<std::span<const std::byte>, format::kSectionCount> parts_{};
  std::array<bool, format::kSectionCount> set_{};
};

}  // namespace cangtou::poemsvc
