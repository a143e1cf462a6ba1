/*
 * Checks what pressing Generate does, using the fake services with deferred workers, so only the
 * main-thread part runs. Tests cover the header text built from the name, tick and score, and the
 * emptying of the five labels before the looping typing sound starts. They follow the header's
 * typing two GBK bytes per step with a cursor, and the single worker started afterwards. Hooks on
 * ProcessEvents and Sleep simulate a click, or a second press, arriving in the middle of the
 * animation.
 */
#include "app/logic/generate_command.h"

#include <gtest/gtest.h>

#include <set>

#include "app/logic/poem_menu.h"
#include "app/logic/poem_pages.h"
#include "app/logic/tests/fake_services.h"
#include "text/codec.h"
#include "text/environment.h"
#include "text/numbers.h"

namespace cangtou {
namespace {

using testing::FakeServices;

TEST(BuildHeaderLine, NameAsTypedAndTheScoreOnlyWhenTicked) {
  struct Case {
    Text name;
    bool ticked;
    int score;
    const char* expected;
  };
  // The name appears exactly as typed, spaces and emptiness included; the bracketed score appears
  // only when ticked.
  const Case cases[] = {
      {"张三"_gbk, true, 95, "姓名：张三【95分】"},
      {"张三"_gbk, false, 95, "姓名：张三"},
      {"", false, 90, "姓名："},
      {"", true, 100, "姓名：【100分】"},
      {" 张 "_gbk, false, 90, "姓名： 张 "},
      {"Bob", true, 90, "姓名：Bob【90分】"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(BuildHeaderLine(c.name, c.ticked, c.score), Utf8ToGbk(c.expected));
  }
}

class GenerateCommandTest : public ::testing::Test {
 protected:
  void Press(const char* nameUtf8) {
    services.SetEditText(Utf8ToGbk(nameUtf8));
    OnGenerateClicked(services, state);
  }

  FakeServices services;  // workers stay deferred and are never run here
  ProgramState state{"127.0.0.1:9"};
};

// There is no 打字声.mp3 beside the test program: the press goes on all the same.
TEST_F(GenerateCommandTest, EmptiesAllFiveLabelsThenStartsTheLoopingSound) {
  for (Label label : {Label::k1, Label::k2, Label::k3, Label::k4, Label::k5}) {
    services.SetLabelText(label, "earlier poem");
  }
  // Dropping the setup writes makes the log start with the press itself.
  services.ClearLog();
  Press("张三");
  const FakeServices::Log log = services.CallLog();
  ASSERT_GE(log.size(), 7u);
  // The five labels are emptied in order, and only then is the sound started looping (count -1).
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 6),
            (std::vector<std::string>{"label1=", "label2=", "label3=", "label4=", "label5=",
                                      "play -1 " + GbkToUtf8String(TypingSoundPath())}));
  EXPECT_EQ(TypingSoundPath(), DataDirectory() + "/打字声.mp3"_gbk);
  for (Label label : {Label::k2, Label::k3, Label::k4, Label::k5}) {
    // Label 1 is left out because the header is typed into it.
    EXPECT_EQ(services.LabelText(label), Text(""));
  }
}

TEST_F(GenerateCommandTest, TypesTheHeaderTwoBytesAStepAndStartsOneWorkerAfterIt) {
  struct Case {
    const char* name;
    std::vector<Text> writes;  // 透明标签1 after the emptying
  };
  const Text aZhang = "姓名：A张"_gbk;
  // Each step adds two GBK bytes plus a "|" cursor, and a bare final write follows; "姓名：张三" is 10
  // bytes, giving cursor writes at 2, 4, 6, 8 and 10 bytes and then the header alone.
  const Case cases[] = {
      {"张三",
       {"姓|"_gbk, "姓名|"_gbk, "姓名：|"_gbk, "姓名：张|"_gbk, "姓名：张三|"_gbk,
        "姓名：张三"_gbk}},
      {"Bob", {"姓|"_gbk, "姓名|"_gbk, "姓名：|"_gbk, "姓名：Bo|"_gbk, "姓名：Bob"_gbk}},
      // The fourth step ends with the first byte of 张.
      {"A张",
       {"姓|"_gbk, "姓名|"_gbk, "姓名：|"_gbk, Text(aZhang.str().substr(0, 8) + "|"), aZhang}},
      {"", {"姓|"_gbk, "姓名|"_gbk, "姓名：|"_gbk, "姓名："_gbk}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fake and state per case keep the log, writes and thread count to that case.
    FakeServices fresh;
    ProgramState freshState;
    fresh.SetEditText(Utf8ToGbk(c.name));
    OnGenerateClicked(fresh, freshState);

    std::vector<Text> writes = fresh.LabelWriteBytes(Label::k1);
    ASSERT_FALSE(writes.empty());
    // The first write is the emptying; the typed steps follow it.
    EXPECT_EQ(writes.front(), Text(""));
    writes.erase(writes.begin());
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(freshState.CurrentHeader(), c.writes.back());
    EXPECT_EQ(fresh.StartedThreads(), 1);
    const FakeServices::Log log = fresh.CallLog();
    EXPECT_EQ(log.back(), "thread");
    // One 300 ms sleep follows each cursor write, so every write but the final one gets a sleep.
    EXPECT_EQ(std::count(log.begin(), log.end(), "sleep 300"),
              static_cast<long>(c.writes.size() - 1));
  }
}

TEST_F(GenerateCommandTest, TickedHeaderCarriesTheDrawnScore) {
  services.SetTicked(true);
  for (int score : {90, 95, 100}) {
    SCOPED_TRACE(score);
    services.SetEditText("李"_gbk);
    // The third argument supplies the score in place of a random draw.
    OnGenerateClicked(services, state, [score] { return score; });
    EXPECT_EQ(state.CurrentHeader(), "姓名：李【"_gbk + IntToText(score) + "分】"_gbk);
  }
}

TEST(DrawScore, DrawsEveryScoreFromNinetyToAHundredAndNothingElse) {
  std::set<int> scores;
  // Draws stop as soon as all 11 values from 90 to 100 have appeared, with 2000 as an upper bound.
  for (int i = 0; i < 2000 && scores.size() < 11; ++i) {
    const int score = DrawScore();
    ASSERT_GE(score, 90);
    ASSERT_LE(score, 100);
    scores.insert(score);
  }
  EXPECT_EQ(scores.size(), 11u);
}

// A click on the poem while the header types: the rest of it at once.
TEST_F(GenerateCommandTest, AClickDuringTheHeaderShowsTheRestAtOnce) {
  services.OnProcessEvents([&](int call) {
    // The second ProcessEvents comes after "姓名|" is shown; the click makes the next write the
    // whole header.
    if (call == 2) OnPoemAreaClicked(services, state);
  });
  Press("张三");
  EXPECT_EQ(services.LabelWrites(Label::k1),
            (std::vector<std::string>{"", "姓|", "姓名|", "姓名：张三"}));
  EXPECT_EQ(services.StartedThreads(), 1);
  // The next press types in full again.
  services.OnProcessEvents({});
  services.ClearLog();
  Press("张三");
  EXPECT_EQ(services.LabelWrites(Label::k1).size(), 7u);
}

TEST_F(GenerateCommandTest, TheHeaderLabelIsNamedByTheWholeHeaderFromTheStart) {
  std::vector<std::string> namesDuringTyping;
  // Runs during each of the five sleeps, so it sees the note at every typed step.
  services.OnSleep(
      [&](int) { namesDuringTyping.push_back(GbkToUtf8String(services.Note(Label::k1).whole)); });
  Press("张三");
  EXPECT_EQ(namesDuringTyping, std::vector<std::string>(5, "姓名：张三"));
  EXPECT_EQ(services.Note(Label::k1).whole, "姓名：张三"_gbk);
  EXPECT_TRUE(services.Note(Label::k1).readings.empty());  // pinyin is off
}

TEST_F(GenerateCommandTest, AThreadThatCannotStartLeavesTheHeaderAndTheSound) {
  services.SetThreadStartFails(true);
  Press("张三");
  EXPECT_EQ(services.LabelText(Label::k1), "姓名：张三"_gbk);
  const FakeServices::Log log = services.CallLog();
  EXPECT_EQ(log.back(), "thread start failed");
  // A worker that fails to start does not stop the typing sound.
  EXPECT_EQ(std::count(log.begin(), log.end(), "pause"), 0);
}

TEST_F(GenerateCommandTest, ANestedPressTakesOverTheInterruptedHeaderAnimation) {
  // 姓名：张三 (10 bytes, 5 steps) is interrupted after its second step by a
  // press for Bob (9 bytes, 4 steps), which runs whole inside it.
  services.OnProcessEvents([&](int call) {
    if (call == 2) {
      // Cleared before pressing, so no later ProcessEvents call, nested or outer, runs this hook
      // again.
      services.OnProcessEvents({});
      Press("Bob");
    }
  });
  Press("张三");

  std::vector<std::string> expected = {"", "姓|", "姓名|",
                                       // the nested press
                                       "", "姓|", "姓名|", "姓名：|", "姓名：Bo|", "姓名：Bob",
                                       // the outer steps 3..5 cut from the newer header
                                       "姓名：|", "姓名：Bo|", "姓名：Bob|", "姓名：Bob"};
  EXPECT_EQ(services.LabelWrites(Label::k1), expected);
  EXPECT_EQ(state.CurrentHeader(), "姓名：Bob"_gbk);
  // Each press starts its own worker and its own sound.
  EXPECT_EQ(services.StartedThreads(), 2);
  const FakeServices::Log log = services.CallLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "play -1 " + GbkToUtf8String(TypingSoundPath())), 2);
}

}  // namespace
}  // namespace cangtou
