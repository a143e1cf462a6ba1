/*
 * Tests how mute and poem choices persist and reach a poem request. A fixture gives each test a
 * temporary folder named by process id and test name, removed before and after, and uses
 * FakeServices with threads run inline so a press finishes before the checks. It covers settings
 * surviving a fresh ProgramState, the query built from the choices, muted presses playing no
 * sound, showing, copying and saving a history poem, and a damaged history file being set aside.
 */
#include "app/logic/user_choices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/logic/generate_command.h"
#include "app/logic/poem_worker.h"
#include "app/logic/tests/fake_services.h"
#include "testsupport/loopback_server.h"
#include "text/codec.h"

namespace cangtou {
namespace {

namespace fs = std::filesystem;
using testing::FakeServices;

class UserChoicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs and separate tests from sharing, or
    // removing, each other's files.
    folder = fs::temp_directory_path() /
             ("cangtou-choices-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  std::string Config() const { return (folder / "config").string(); }
  std::string Data() const { return (folder / "data").string(); }

  fs::path folder;
  // kInline runs started threads at once, so OnGenerateClicked has made its request and typed its
  // result by the time it returns.
  FakeServices services{FakeServices::Threads::kInline};
};

TEST_F(UserChoicesTest, MuteAndChoicesAreRememberedBetweenRuns) {
  {
    // This state ends with the block, so anything the next state reads must come from the files
    // under Config and Data.
    ProgramState state;
    LoadUserFiles(services, state, Config(), Data());
    OnMuteToggled(services, state, true);
    EXPECT_EQ(services.CallLog().back(), "pause");  // a sound playing stops
    OnChoicesChosen(state, {.num = 5, .type = 2, .rhyme = 1, .theme = "春"_gbk});
  }
  ProgramState next;  // the next run
  LoadUserFiles(services, next, Config(), Data());
  EXPECT_TRUE(next.CurrentSettings().muted);
  EXPECT_EQ(next.CurrentSettings().choices,
            (PoemChoices{.num = 5, .type = 2, .rhyme = 1, .theme = "春"_gbk}));
}

// A muted press types as before, without the sound; the choices reach the
// request, and untouched ones send the program's own.
TEST_F(UserChoicesTest, APressSendsTheChoicesAndPlaysNothingWhenMuted) {
  testing::LoopbackServer server;
  // The page holds one comment div with two lines split by a br. Its last line, "三五。", is what
  // label 3 holds at the end.
  server.SetResponse(200,
                     Utf8ToGbk("<div class='commetcontentNew'>张灯，<br/>三五。</div></li>").str());
  ProgramState state(server.Host());
  LoadUserFiles(services, state, Config(), Data());
  services.SetEditText("张三"_gbk);

  OnGenerateClicked(services, state, [] { return 95; });
  // Untouched choices send num 7, type 1 and yayuntype 3, with no theme parameter. The name goes
  // out as %u escapes followed by an encoded space.
  EXPECT_EQ(server.LastRequest().target, "/fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3");
  const FakeServices::Log first = services.CallLog();
  EXPECT_NE(std::find(first.begin(), first.end(), "play -1 " + GbkToUtf8String(TypingSoundPath())),
            first.end());

  OnMuteToggled(services, state, true);
  OnChoicesChosen(state, {.num = 5, .type = 3, .rhyme = 2, .theme = "秋"_gbk});
  services.ClearLog();
  OnGenerateClicked(services, state, [] { return 95; });
  // The chosen values replace the defaults, and a non-empty theme adds a theme parameter after the
  // others.
  EXPECT_EQ(server.LastRequest().target,
            "/fasong.php?w=%u5F20%u4E09%20&num=5&type=3&yayuntype=2&theme=%u79CB");
  for (const std::string& entry : services.CallLog()) EXPECT_FALSE(entry.starts_with("play"));
  EXPECT_EQ(GbkToUtf8String(services.LabelText(Label::k3)), "三五。");

  // Both poems went into the history, newest first.
  const auto entries = state.History()->NewestFirst();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(GbkToUtf8String(entries[0].poem.header), "姓名：张三");
}

TEST_F(UserChoicesTest, AHistoryPoemIsShownCopiedAndSavedAgain) {
  ProgramState state;
  ShownPoem poem{.name = "张三"_gbk, .header = "姓名：张三"_gbk, .lines = {}, .notes = {}};
  for (const char* line : {"一，", "二。", "三，", "四。", "五。"})
    poem.lines.push_back(Utf8ToGbk(line));
  OnHistoryShow(services, state, poem);
  EXPECT_EQ(GbkToUtf8String(services.LabelText(Label::k1)), "姓名：张三");
  EXPECT_EQ(GbkToUtf8String(services.LabelText(Label::k5)), "四。");
  // Label 1 holds the header and label 5 the fourth line, so the fifth line falls on a second
  // page, as the cue says.
  EXPECT_EQ(services.Cue(), "第1/2页 · 单击、滚轮或翻页键翻页");
  ASSERT_TRUE(state.CurrentPoem());
  EXPECT_EQ(state.CurrentPoem()->lines.size(), 5u);  // copy and save of the menu act on it

  OnHistoryCopy(services, poem);
  // The copied text is the header and then every line, each ending in a newline, including lines
  // past the first page.
  EXPECT_EQ(GbkToUtf8String(services.Clipboard()), "姓名：张三\n一，\n二。\n三，\n四。\n五。\n");
  services.SetSaveAnswer("/tmp/诗"_gbk);
  services.ClearLog();
  EXPECT_TRUE(OnHistorySave(services, poem));
  // The save dialog is offered a file name built from the poem's name, and .png is appended to the
  // path that is answered.
  EXPECT_EQ(services.CallLog(), (FakeServices::Log{"ask 藏头诗-张三.png", "save /tmp/诗.png"}));
}

TEST_F(UserChoicesTest, ADamagedHistoryIsSetAsideWithAMessage) {
  fs::create_directories(Data());
  // The header line is followed by an entry the loader rejects, so the whole file counts as
  // damaged.
  std::ofstream(Data() + "/history.txt") << "cangtou-history 1\npoem x\n";
  ProgramState state;
  LoadUserFiles(services, state, Config(), Data());
  const FakeServices::Log log = services.CallLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("message 历史文件已损坏，已原样另存为 " + Data() +
                                 "/history.txt.damaged-"))
      << log[0];
  // The file is moved away under a new suffixed name rather than copied, so nothing is left under
  // the old name.
  EXPECT_FALSE(fs::exists(Data() + "/history.txt"));
}

}  // namespace
}  // namespace cangtou
