/*
 * Tests FindFiles on a temporary tree that is built fresh for each test. FindFiles lists the files
 * in a folder whose names match "|"-separated wildcard patterns, and it never lists folders.
 * Results are grouped by pattern in the order the patterns are given. Options add full paths,
 * recursion into subfolders and a sort of the whole list, and the listing calls the pump hook
 * after each name. WildcardMatch and SortTextArray are also checked on tables of their own.
 */
#include "text/find_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "text/codec.h"
#include "text/events.h"

namespace cangtou {
namespace {

namespace fs = std::filesystem;

// A temporary folder with a few files and subfolders.
class FindFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps separate test processes out of each other's trees. remove_all clears
    // anything left from an earlier run.
    root_ = fs::temp_directory_path() / ("cangtou-find-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const char* f : {"b.png", "a.jpg", "c.jpg", "X.JPG", ".hidden.jpg", "note.txt",
                          "sub/d.jpg", "sub/deeper/e.png", ".dot/f.jpg", "背景/图.jpg"}) {
      Touch(f);
    }
    // This folder's name matches "*.jpg", so it checks that only files are listed.
    fs::create_directories(root_ / "folder.jpg");  // a folder is never listed
  }
  void TearDown() override { fs::remove_all(root_); }

  void Touch(const std::string& relative) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "x";
  }
  // Converted to GBK, because FindFiles takes and returns GBK texts.
  Text Root() const { return Utf8ToGbk(root_.string()); }

  fs::path root_;
};

TEST_F(FindFilesTest, PatternGroupsInPatternOrder) {
  TextArray out;
  // Four top-level .jpg names, including ".hidden.jpg" and "X.JPG" (matched without regard to
  // case), then b.png. Files in subfolders are not included without recursion.
  EXPECT_EQ(FindFiles(Root(), "*.jpg|*.png", out), 5);
  EXPECT_EQ(out, (TextArray{".hidden.jpg", "a.jpg", "c.jpg", "X.JPG", "b.png"}));
}

TEST_F(FindFilesTest, TrailingSeparatorAndPaths) {
  TextArray plain, slashed, withPath;
  FindFiles(Root(), "*.png", plain);
  FindFiles(Root() + "/", "*.png", slashed);
  EXPECT_EQ(plain, slashed);
  FindFiles(Root(), "a.jpg", withPath, {.withPath = true});
  EXPECT_EQ(withPath, TextArray{Root() + "/a.jpg"});
}

TEST_F(FindFilesTest, RepeatedPatternsListTwiceAndEmptyPiecesFindNothing) {
  TextArray out;
  // b.png matches both "b.*" and "*.png", so it is listed twice. The trailing empty piece adds
  // nothing.
  EXPECT_EQ(FindFiles(Root(), "b.*|*.png|", out), 2);
  EXPECT_EQ(out, (TextArray{"b.png", "b.png"}));
  EXPECT_EQ(FindFiles(Root(), "||", out), 0);
  // "?" matches exactly one character, so ".hidden.jpg" does not match.
  EXPECT_EQ(FindFiles(Root(), "?.jpg", out), 3);  // a, c, X — not .hidden
}

TEST_F(FindFilesTest, MissingFolderEmptiesTheOutput) {
  TextArray out{"stale"};
  EXPECT_EQ(FindFiles(Root() + "/nowhere", "*.jpg", out), 0);
  EXPECT_EQ(Count(out), 0);
}

TEST_F(FindFilesTest, ChineseFolderAndNames) {
  TextArray out;
  EXPECT_EQ(FindFiles(Root() + "/背景"_gbk, "*.jpg|*.png", out), 1);
  EXPECT_EQ(out, TextArray{"图.jpg"_gbk});
}

// Names that are not UTF-8 were listed as "?" spellings that opened nothing.
TEST_F(FindFilesTest, LeavesOutNamesThatCannotBeOpenedByWhatIsListed) {
  // These names are not valid UTF-8. They must be left out rather than listed under a spelling
  // that does not open.
  Touch("\xFF\xFE.jpg");
  Touch("bad\xC3(/g.png");
  TextArray out;
  FindFiles(Root(), "*.jpg|*.png", out, {.withPath = true, .recursive = true});
  // Nine: the fixture's five top-level pictures plus d.jpg, e.png, f.jpg and 图.jpg in subfolders.
  EXPECT_EQ(Count(out), 9);  // the fixture's pictures, none of the two above
  for (const Text& path : out) {
    EXPECT_TRUE(fs::is_regular_file(GbkToUtf8String(path))) << GbkToUtf8String(path);
  }
}

TEST_F(FindFilesTest, RecursiveAppendsDepthFirstIncludingDotFolders) {
  TextArray out{"kept"};
  const int n = FindFiles(Root(), "*.jpg", out, {.recursive = true});
  EXPECT_EQ(n, Count(out));
  // New names are appended after "kept". The top-level names come first, then the names from .dot,
  // sub and 背景, in that order.
  EXPECT_EQ(out, (TextArray{"kept", ".hidden.jpg", "a.jpg", "c.jpg", "X.JPG", "f.jpg", "d.jpg",
                            "图.jpg"_gbk}));
}

TEST_F(FindFilesTest, SortedRecursiveIsSortedAsAWhole) {
  TextArray out;
  FindFiles(Root(), "*.jpg|*.png", out, {.sorted = true, .recursive = true});
  TextArray sorted = out;
  SortTextArray(sorted);
  EXPECT_EQ(out, sorted);
  // "." has a lower byte code than any letter, so the hidden file sorts first.
  EXPECT_EQ(out[1], ".hidden.jpg");
}

TEST_F(FindFilesTest, PumpsAfterEveryName) {
  static int pumps = 0;
  pumps = 0;
  SetPumpMessagesHook([] { ++pumps; });
  TextArray out;
  FindFiles(Root(), "*.jpg", out);
  SetPumpMessagesHook(nullptr);
  // One pump for each of the four top-level .jpg names. The folder named folder.jpg adds none.
  EXPECT_EQ(pumps, 4);
}

TEST(WildcardMatch, Table) {
  struct Case {
    Text pattern, name;
    bool match;
  };
  // "*" matches any run of characters, including an empty one. "?" matches one character, and a
  // two-byte GBK character counts as one. ASCII letters match without regard to case, but the
  // second bytes of two-byte characters must be equal exactly.
  const Case cases[] = {
      {"*.jpg", "a.jpg", true},
      {"*.jpg", "a.JPG", true},
      {"*.jpg", "a.jpeg", false},
      {"*.jpg", "jpg", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*", "", true},
      {"", "a", false},
      {"*a*b*", "xxaYYbzz", true},
      {"*.*", "noext", true},
      {"?.jpg", "图.jpg"_gbk, true},
      {"图*"_gbk, "图.png"_gbk, true},
      {"a*", "ba", false},
      // Two characters whose second bytes differ only as a letter's case
      // (丄 81 41, 乤 81 61; 誂 D5 41, 誥 D5 61) were taken for one.
      {"丄.png"_gbk, "乤.png"_gbk, false},
      {"?誂"_gbk, "a誥"_gbk, false},
      {"*誂*"_gbk, "x誂y"_gbk, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(GbkToUtf8String(c.pattern) + " ~ " + GbkToUtf8String(c.name));
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match);
  }
}

TEST(SortTextArray, OrdersByCharacterCodes) {
  TextArray a{"b.jpg", "A.jpg", "a.jpg", "B.jpg"};
  SortTextArray(a);
  // Ordered by byte code, so upper case comes before lower case. A prefix sorts before the longer
  // text, and duplicates are kept.
  EXPECT_EQ(a, (TextArray{"A.jpg", "B.jpg", "a.jpg", "b.jpg"}));
  TextArray b{"abc", "ab", "abd", "ab", "a", "abc", "zz", "m"};
  SortTextArray(b);
  EXPECT_EQ(b, (TextArray{"a", "ab", "ab", "abc", "abc", "abd", "m", "zz"}));
  TextArray empty;
  SortTextArray(empty);
  EXPECT_EQ(Count(empty), 0);
}

}  // namespace
}  // namespace cangtou
