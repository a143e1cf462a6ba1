/*
 * Checks that every section was set, then fills the header's fixed fields and its section table.
 * It writes the header, zero padding and each section's bytes into a temporary file, which is then
 * renamed over the target path. The spans were recorded by Set and are only read here.
 */
#include "service/core/index_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace cangtou::poemsvc {

namespace fmt = format;

Result<std::uint64_t> IndexWriter::Write(fmt::Header h, const std::string& path) const {
  for (int i = 0; i < fmt::kSectionCount; ++i)
    if (!set_[static_cast<std::size_t>(i)])
      return Failure{"index section " + std::to_string(i) + " was never filled"};
  std::memcpy(h.magic, fmt::kMagic, sizeof h.magic);
  h.formatVersion = fmt::kFormatVersion;
  h.headerSize = sizeof h;
  // The first section starts at the header size rounded up to a multiple of 8. A 100-byte header
  // puts it at 104, and a 13-byte section there moves the next offset to 120.
  std::uint64_t offset = (sizeof h + 7) / 8 * 8;
  for (int i = 0; i < fmt::kSectionCount; ++i) {
    const std::size_t size = parts_[static_cast<std::size_t>(i)].size();
    h.sections[i] = {offset, size};
    offset = (offset + size + 7) / 8 * 8;
  }

  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return Failure{"cannot write " + tmp + ": " + std::strerror(errno)};
  bool ok = std::fwrite(&h, sizeof h, 1, f) == 1;
  std::uint64_t written = sizeof h;
  static const char zeros[8] = {};
  for (int i = 0; ok && i < fmt::kSectionCount; ++i) {
    const auto part = parts_[static_cast<std::size_t>(i)];
    // The gap from the last byte written to this aligned offset is at most 7, so the 8-byte zero
    // buffer always covers it.
    const std::uint64_t pad = h.sections[i].offset - written;
    ok = std::fwrite(zeros, 1, pad, f) == pad;
    if (ok && !part.empty()) ok = std::fwrite(part.data(), 1, part.size(), f) == part.size();
    written = h.sections[i].offset + part.size();
  }
  // fclose runs even after a failed write, and its result joins ok. An error that surfaces only at
  // close still removes the temporary file.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::remove(tmp.c_str());
    return Failure{"write error on " + tmp};
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) return Failure{"cannot rename " + tmp + ": " + ec.message()};
  // The last section's end carries no trailing padding, so this is the file's size.
  return written;
}

}  // namespace cangtou::poemsvc
