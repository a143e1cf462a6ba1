/*
 * Tests of the run-directory, data-directory and whole-file reading helpers. Paths go in and come
 * out as GBK and are compared after conversion to UTF-8. /proc/self/exe serves as the reference
 * for the program's own folder. Folders are created under the temp directory, named by process id,
 * and removed afterwards.
 */
#include "text/environment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "text/codec.h"

namespace cangtou {
namespace {

namespace fs = std::filesystem;

TEST(RunDirectory, IsTheFolderOfThisProgram) {
  const Text folder = RunDirectory();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.view().back(), '/');
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  // RunDirectory gives GBK, so it is converted before comparing with the UTF-8 path.
  EXPECT_EQ(GbkToUtf8String(folder), exe.parent_path().string());
}

TEST(RunDirectory, EnterMakesItTheCurrentDirectory) {
  const fs::path before = fs::current_path();
  ASSERT_TRUE(EnterRunDirectory());
  EXPECT_EQ(fs::current_path().string(), GbkToUtf8String(RunDirectory()));
  // The old working directory is restored so later tests see the directory they started in.
  fs::current_path(before);
}

// A build tree has no share/cangtou beside bin/: the files stay beside the program.
TEST(DataDirectory, IsBesideTheProgramInABuildTree) {
  // This holds only when the test binary runs from a build tree with no share/cangtou beside its
  // folder.
  EXPECT_EQ(DataDirectory(), RunDirectory());
  EXPECT_EQ(DataDirectoryUtf8(), GbkToUtf8String(RunDirectory()));
}

TEST(DataDirectory, InstalledProgramsFindShareCangtou) {
  const fs::path root = fs::temp_directory_path() / ("cangtou-data-" + std::to_string(::getpid()));
  fs::create_directories(root / "usr/bin");
  fs::create_directories(root / "usr/share/cangtou");
  fs::create_directories(root / "opt/cangtou/bin");  // no share/cangtou beside it
  fs::create_directories(root / "build/tools");
  fs::create_directories(root / "build/share/cangtou");  // not a bin folder
  struct Case {
    std::string run, expected;
  };
  const std::string r = root.string();
  // Only a bin folder with share/cangtou beside it maps there. Every other folder, including a
  // missing one or an empty string, maps to itself.
  for (const Case& c : std::vector<Case>{
           {r + "/usr/bin", r + "/usr/share/cangtou"},
           {r + "/opt/cangtou/bin", r + "/opt/cangtou/bin"},
           {r + "/build/tools", r + "/build/tools"},
           {r + "/missing/bin", r + "/missing/bin"},
           {"", ""},
       }) {
    SCOPED_TRACE(c.run);
    EXPECT_EQ(DataDirectoryFor(c.run), c.expected);
  }
  fs::remove_all(root);
}

class ReadWholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("cangtou-read-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  Text Path(const std::string& name) { return Utf8ToGbk((dir_ / name).string()); }
  void Write(const std::string& name, const std::string& content) {
    // Binary mode writes zero and 0xFF bytes exactly as given.
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  fs::path dir_;
};

TEST_F(ReadWholeFileTest, ReadsBinaryContentUnderAChineseName) {
  // The explicit length 11 keeps the embedded zero byte in the content.
  const std::string content("PNG\0\x01\xFF data", 11);
  Write("打字声.mp3", content);
  EXPECT_EQ(ReadWholeFile(Path("打字声.mp3")), Bytes(content));
}

TEST_F(ReadWholeFileTest, EverythingUnreadableGivesEmptyBytes) {
  Write("empty", "");
  EXPECT_EQ(ReadWholeFile(Path("empty")), Bytes());
  EXPECT_EQ(ReadWholeFile(Path("missing")), Bytes());
  EXPECT_EQ(ReadWholeFile(""), Bytes());
  EXPECT_EQ(ReadWholeFile(Utf8ToGbk(dir_.string())), Bytes());  // a folder
}

TEST_F(ReadWholeFileTest, ReadsAFileLargerThanOneBuffer) {
  // 300000 bytes is more than one read buffer holds, so the read must loop.
  const std::string big(300000, 'q');
  Write("big", big);
  EXPECT_EQ(ReadWholeFile(Path("big")).size(), big.size());
}

// A FIFO once held the reader in open() for good, and a sparse terabyte ended
// the program when its size was reserved.
TEST_F(ReadWholeFileTest, FifosDevicesAndHugeFilesGiveEmptyBytesAtOnce) {
  ASSERT_EQ(::mkfifo((dir_ / "a.png").c_str(), 0600), 0);
  std::ofstream(dir_ / "sparse.png").close();
  // The file is sparse: it claims a size of 1 TiB but uses almost no disk.
  fs::resize_file(dir_ / "sparse.png", std::uintmax_t{1} << 40);
  const struct {
    const char* what;
    Text path;
  } rows[] = {
      {"a FIFO with no writer", Path("a.png")},
      {"a character device", "/dev/zero"},
      {"a sparse terabyte", Path("sparse.png")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ReadWholeFile(row.path), Bytes());
  }
  // nullopt means too large, while empty Bytes means unreadable or empty; the FIFO below is the
  // second kind.
  EXPECT_EQ(ReadFileUpTo(Path("sparse.png"), kMaxWholeFileBytes), std::nullopt);
  EXPECT_EQ(ReadFileUpTo(Path("a.png"), kMaxWholeFileBytes), Bytes());
}

TEST_F(ReadWholeFileTest, ReadFileUpToTellsTooLargeFromUnreadable) {
  Write("ten", "0123456789");
  EXPECT_EQ(ReadFileUpTo(Path("ten"), 10), Bytes(std::string("0123456789")));
  // A limit equal to the size is allowed; one byte less makes the file too large.
  EXPECT_EQ(ReadFileUpTo(Path("ten"), 9), std::nullopt);
  EXPECT_EQ(ReadFileUpTo(Path("missing"), 9), Bytes());
  // /proc files say they are empty: the limit holds while reading too.
  EXPECT_EQ(ReadFileUpTo("/proc/self/status", 10), std::nullopt);
  // The status file holds more than 10 bytes but less than 1 MiB.
  EXPECT_NE(ReadFileUpTo("/proc/self/status", 1 << 20), Bytes());
}

}  // namespace
}  // namespace cangtou
