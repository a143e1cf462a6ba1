/*
 * Checks IndexWriter by writing an index to a per-process temporary file and reading it back. One
 * test sets every section in reverse index order and checks the header's magic and each section's
 * offset, alignment and bytes. The other leaves the kDonors section unset and expects Write to
 * fail, leaving nothing on disk. TearDown removes the file after each test.
 */
#include "service/core/index_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace cangtou::poemsvc {
namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes; a file that cannot be opened yields an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class IndexWriterTest : public ::testing::Test {
 protected:
  void TearDown() override { fs::remove(path_); }
  // The process id in the name keeps two test binaries running at once from writing the same file.
  std::string path_ =
      (fs::temp_directory_path() / ("poemcore_writer_" + std::to_string(::getpid()) + ".idx"))
          .string();
};

// Sections land in the format's order, each 8-byte aligned, whatever order
// they were set in: a section added to the format cannot shift the others
// out of place.
TEST_F(IndexWriterTest, LaysSectionsOutInTheFormatsOrder) {
  std::vector<std::vector<std::uint8_t>> bytes(format::kSectionCount);
  IndexWriter writer;
  // Sections are set last to first so that a layout following call order would fail the test.
  for (int i = format::kSectionCount - 1; i >= 0; --i) {
    // Lengths cycle through i % 5, so some sections are empty; section 7, for example, gets two
    // bytes of 0xA7.
    bytes[static_cast<std::size_t>(i)].assign(static_cast<std::size_t>(i % 5),
                                              static_cast<std::uint8_t>(0xA0 + i));
    writer.Set(static_cast<format::Section>(i), bytes[static_cast<std::size_t>(i)]);
  }
  const auto written = writer.Write(format::Header{}, path_);
  ASSERT_TRUE(written) << written.error();
  const std::string file = ReadAll(path_);
  // Write reports the number of bytes written, which must match the file's real size.
  ASSERT_EQ(file.size(), *written);
  format::Header h;
  std::memcpy(&h, file.data(), sizeof h);
  EXPECT_EQ(std::memcmp(h.magic, format::kMagic, sizeof h.magic), 0);
  std::uint64_t end = sizeof h;
  for (int i = 0; i < format::kSectionCount; ++i) {
    SCOPED_TRACE(i);
    const format::SectionRef ref = h.sections[i];
    EXPECT_EQ(ref.offset % 8, 0u);
    // Starting from the end of the header, each offset must lie at or past the previous section's
    // end, so sections never overlap and keep index order.
    EXPECT_GE(ref.offset, end);
    EXPECT_EQ(file.substr(ref.offset, ref.size),
              std::string(bytes[static_cast<std::size_t>(i)].begin(),
                          bytes[static_cast<std::size_t>(i)].end()));
    end = ref.offset + ref.size;
  }
}

TEST_F(IndexWriterTest, RefusesAnIndexWithASectionLeftOut) {
  const std::vector<std::uint32_t> some = {1, 2, 3};
  IndexWriter writer;
  for (int i = 0; i < format::kSectionCount; ++i)
    if (i != format::kDonors) writer.Set(static_cast<format::Section>(i), some);
  const auto written = writer.Write(format::Header{}, path_);
  EXPECT_FALSE(written);
  // After a refused write, neither the target nor its ".tmp" sibling may remain.
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_FALSE(fs::exists(path_ + ".tmp"));
}

}  // namespace
}  // namespace cangtou::poemsvc
