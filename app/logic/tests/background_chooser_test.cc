#include "app/logic/background_chooser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/logic/tests/fake_services.h"
#include "text/codec.h"
#include "text/environment.h"

namespace cangtou {
namespace {

namespace fs = std::filesystem;
using testing::FakeServices;

// A picture folder of its own per test.
class BackgroundChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("cangtou-chooser-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }

  void Write(const std::string& name, const std::string& content) {
    fs::create_directories((root / name).parent_path());
    std::ofstream(root / name, std::ios::binary) << content;
  }
  Text Folder() const { return Utf8ToGbk(root.string()); }

  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    for (const Text& item : services.ComboItems()) out.push_back(GbkToUtf8String(item));
    return out;
  }

  fs::path root;
  // Loads run at once, on the test's thread.
  FakeServices services{FakeServices::Threads::kInline};
  BackgroundLoader loader;
};

TEST(PictureEntries, NamesWithoutExtensionsUnlessTheyWouldBeTakenForAnother) {
  struct Case {
    std::vector<const char*> files;
    std::vector<const char*> entries;
  };
  const Case cases[] = {
      {{"晚霞.jpg", "竹影.jpg", "波纹.png"}, {"晚霞", "竹影", "波纹"}},
      {{"a.jpg", "b.jpg", "b.png"}, {"a", "b.jpg", "b.png"}},  // b twice
      {{"默认.png", "x.JPG"}, {"默认.png", "x"}},              // not the built-in one
      {{"a.b.jpg"}, {"a.b"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    TextArray files;
    for (const char* f : c.files) files.items().push_back(Utf8ToGbk(f));
    std::vector<std::string> entries;
    for (const Text& e : PictureEntries(files)) entries.push_back(GbkToUtf8String(e));
    EXPECT_EQ(entries, std::vector<std::string>(c.entries.begin(), c.entries.end()));
  }
}

TEST_F(BackgroundChooserTest, ListsTheBuiltInThenJpegsThenPngsAndSelectsTheBuiltIn) {
  Write("b.png", "png b");
  Write("a.jpg", "jpeg a");
  Write("c.jpg", "jpeg c");
  Write("X.JPG", "jpeg X");
  Write("notes.txt", "not a picture");
  Write("sub/d.jpg", "in a subfolder");
  fs::create_directories(root / "folder.png");

  FillBackgroundList(services, Folder());

  EXPECT_EQ(Items(), (std::vector<std::string>{"默认", "a", "c", "X", "b"}));
  EXPECT_EQ(services.ComboSelection(), 0);  // the picture the window shows
  EXPECT_TRUE(services.ComboFocused());
  EXPECT_TRUE(services.Backgrounds().empty());
  const FakeServices::Log log = services.CallLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "events"), 4);  // one per entry
  EXPECT_EQ(log.back(), "focus combo");
}

TEST_F(BackgroundChooserTest, AMissingFolderListsTheBuiltInAlone) {
  FillBackgroundList(services, Folder() + "/missing");
  EXPECT_EQ(Items(), std::vector<std::string>{"默认"});
  EXPECT_EQ(services.ComboSelection(), 0);
  EXPECT_TRUE(services.ComboFocused());
  EXPECT_TRUE(services.Backgrounds().empty());
}

TEST_F(BackgroundChooserTest, ChoosingLoadsTheFileBytesEveryTime) {
  Write("a.jpg", std::string("jpeg\0a", 6));
  Write("c.jpg", "jpeg c");
  Write("b.png", "png b");
  FillBackgroundList(services, Folder());

  OnBackgroundSelected(services, loader, Folder());  // 默认 chosen again: the built-in one
  services.SetComboSelection(2);
  OnBackgroundSelected(services, loader, Folder());  // c
  services.SetComboSelection(1);
  OnBackgroundSelected(services, loader, Folder());
  OnBackgroundSelected(services, loader, Folder());  // already selected: loaded and set again
  services.SetComboSelection(0);
  OnBackgroundSelected(services, loader, Folder());

  EXPECT_EQ(services.Backgrounds(),
            (std::vector<Bytes>{Bytes(std::string("builtin")), Bytes(std::string("jpeg c")),
                                Bytes(std::string("jpeg\0a", 6)), Bytes(std::string("jpeg\0a", 6)),
                                Bytes(std::string("builtin"))}));
}

TEST_F(BackgroundChooserTest, AVanishedFileOrNoSelectionSetsEmptyBytes) {
  Write("a.jpg", "jpeg a");
  Write("c.jpg", "jpeg c");
  FillBackgroundList(services, Folder());
  fs::remove(root / "c.jpg");
  services.SetComboSelection(2);
  OnBackgroundSelected(services, loader, Folder());
  services.SetComboSelection(-1);
  OnBackgroundSelected(services, loader, Folder());
  EXPECT_EQ(services.Backgrounds(), (std::vector<Bytes>{Bytes(), Bytes()}));
}

// Reading and decoding on the user-interface thread froze the window: for
// good on a FIFO, for seconds on a large picture.
TEST_F(BackgroundChooserTest, LoadsOnAThreadAndTheLastChoiceWins) {
  Write("a.jpg", "jpeg a");
  Write("c.jpg", "jpeg c");
  FakeServices deferred;  // started threads wait for the test
  FillBackgroundList(deferred, Folder());

  deferred.SetComboSelection(2);
  OnBackgroundSelected(deferred, loader, Folder());
  EXPECT_EQ(deferred.StartedThreads(), 1);
  EXPECT_TRUE(deferred.Backgrounds().empty());  // nothing read on the caller's thread
  // More choices while the first has not been taken: one slot, no new thread;
  // 默认 waits in the same slot, so an older picture cannot cover it.
  deferred.SetComboSelection(1);
  OnBackgroundSelected(deferred, loader, Folder());
  deferred.SetComboSelection(0);
  OnBackgroundSelected(deferred, loader, Folder());
  deferred.SetComboSelection(1);
  OnBackgroundSelected(deferred, loader, Folder());
  EXPECT_EQ(deferred.StartedThreads(), 1);
  EXPECT_EQ(deferred.RunStartedThreads(), 1);
  EXPECT_EQ(deferred.Backgrounds(), std::vector<Bytes>{Bytes(std::string("jpeg a"))});

  // Once that load is over, the next choice starts a thread of its own; with
  // no thread to be had, it loads on the caller's.
  deferred.SetComboSelection(2);
  OnBackgroundSelected(deferred, loader, Folder());
  EXPECT_EQ(deferred.StartedThreads(), 2);
  deferred.RunStartedThreads();
  deferred.SetThreadStartFails(true);
  deferred.SetComboSelection(1);
  OnBackgroundSelected(deferred, loader, Folder());
  EXPECT_EQ(deferred.Backgrounds(),
            (std::vector<Bytes>{Bytes(std::string("jpeg a")), Bytes(std::string("jpeg c")),
                                Bytes(std::string("jpeg a"))}));
}

// A FIFO named like a picture held the window in open() for good; a sparse
// terabyte ended the program.
TEST_F(BackgroundChooserTest, AFifoShowsThePlainColourAHugeFileChangesNothing) {
  ASSERT_EQ(::mkfifo((root / "a.png").c_str(), 0600), 0);
  std::ofstream(root / "b.png").close();
  fs::resize_file(root / "b.png", std::uintmax_t{1} << 40);
  FillBackgroundList(services, Folder());
  ASSERT_EQ(Items(), (std::vector<std::string>{"默认", "a", "b"}));

  services.SetComboSelection(1);
  OnBackgroundSelected(services, loader, Folder());
  EXPECT_EQ(services.Backgrounds(), std::vector<Bytes>{Bytes()});
  services.SetComboSelection(2);
  OnBackgroundSelected(services, loader, Folder());
  EXPECT_EQ(services.Backgrounds(), std::vector<Bytes>{Bytes()});  // no second call
}

TEST(PictureFolder, IsTheFolderBesideTheProgram) {
  EXPECT_EQ(PictureFolder(), DataDirectory() + "/背景"_gbk);
}

}  // namespace
}  // namespace cangtou
