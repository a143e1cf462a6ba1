#include "app/logic/poem_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "app/logic/generate_command.h"
#include "app/logic/poem_menu.h"
#include "app/logic/poem_pages.h"
#include "app/logic/tests/fake_services.h"
#include "testsupport/loopback_server.h"
#include "testsupport/server_environment.h"
#include "text/codec.h"

namespace cangtou {
namespace {

using testing::FakeServices;
using testing::LoopbackServer;

// One poem service stand-in for the whole test program.
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new testing::PoemServerEnvironment);
LoopbackServer& Server() { return testing::PoemServerEnvironment::Server(); }

const std::vector<std::string> kPoem = {"张灯结彩映楼台，", "三五良宵月满怀。", "好风吹过千山外，",
                                        "运来春色入门来。"};

std::string PoemPage(const std::vector<std::string>& lines) {
  std::string element;
  for (const auto& line : lines) {
    element += "<font color=red><b>" + line.substr(0, 3) + "</b></font>" + line.substr(3) + "<br/>";
  }
  return Utf8ToGbk("<html><body><ul><li><div class='commetcontentNew'>" + element +
                   "</div></li></ul></body></html>")
      .str();
}

long CountOf(const FakeServices::Log& log, const std::string& entry) {
  return std::count(log.begin(), log.end(), entry);
}

std::vector<std::string> PoemLabels(const FakeServices& services) {
  std::vector<std::string> out;
  for (Label label : {Label::k2, Label::k3, Label::k4, Label::k5}) {
    out.push_back(GbkToUtf8String(services.LabelText(label)));
  }
  return out;
}

TEST(PoemLineLabel, MapsDisplayLinesOneToFourOntoLabelsTwoToFive) {
  EXPECT_EQ(PoemLineLabel(1), Label::k2);
  EXPECT_EQ(PoemLineLabel(2), Label::k3);
  EXPECT_EQ(PoemLineLabel(3), Label::k4);
  EXPECT_EQ(PoemLineLabel(4), Label::k5);
}

// The worker's second half on a page given directly.
class ShowPoemPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state.SetCurrentHeader("姓名：张三"_gbk);
    services.SetLabelText(Label::k1, "姓名：张三"_gbk);
    for (Label label : {Label::k2, Label::k3, Label::k4, Label::k5}) {
      services.SetLabelText(label, "kept");
    }
    ticket = state.BeginPress();
    services.ClearLog();
  }

  FakeServices services;
  ProgramState state;
  ProgramState::Ticket ticket = 0;
};

TEST_F(ShowPoemPageTest, TypesTheFirstFourLinesInOrderThenPauses) {
  ShowPoemPage(services, state, ticket, Text(PoemPage(kPoem)));

  EXPECT_EQ(PoemLabels(services), kPoem);
  EXPECT_EQ(services.LabelWrites(Label::k2),
            (std::vector<std::string>{"张|", "张灯|", "张灯结|", "张灯结彩|", "张灯结彩映|",
                                      "张灯结彩映楼|", "张灯结彩映楼台|", "张灯结彩映楼台，|",
                                      "张灯结彩映楼台，"}));
  // Line 2 begins only once line 1 is whole.
  const FakeServices::Log log = services.CallLog();
  const auto line1Done = std::find(log.begin(), log.end(), "label2=" + kPoem[0]);
  const auto line2Start = std::find(log.begin(), log.end(), "label3=三|");
  EXPECT_LT(line1Done, line2Start);
  EXPECT_EQ(log.back(), "pause");
  EXPECT_EQ(CountOf(log, "pause"), 1);
}

// The lines of an eight-character name's poem and one more.
std::vector<std::string> NineLines() {
  const char* heads[] = {"新", "年", "快", "乐", "万", "事", "如", "意", "好"};
  std::vector<std::string> lines;
  for (int i = 0; i < 9; ++i)
    lines.push_back(std::string(heads[i]) + "字成行" + (i % 2 ? "。" : "，"));
  return lines;
}

// Waits for the worker to rest at the end of a page (a safety bound only).
bool AwaitTurnWaiting(const ProgramState& state) {
  for (int i = 0; i < 200000 && !state.AwaitingPageTurn(); ++i) std::this_thread::yield();
  return state.AwaitingPageTurn();
}

std::vector<std::string> Slice(const std::vector<std::string>& lines, std::size_t from) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < from + 4; ++i) out.push_back(i < lines.size() ? lines[i] : "");
  return out;
}

TEST_F(ShowPoemPageTest, ALongPoemIsTypedFourLinesAPageAndTheReaderTurnsThePages) {
  const std::vector<std::string> lines = NineLines();
  std::thread worker([&] { ShowPoemPage(services, state, ticket, Text(PoemPage(lines))); });

  ASSERT_TRUE(AwaitTurnWaiting(state));
  EXPECT_EQ(PoemLabels(services), Slice(lines, 0));
  EXPECT_EQ(services.Cue(), "第1/3页 · 单击、滚轮或翻页键翻页");
  EXPECT_EQ(services.CallLog().back(), "pause");  // silent while it waits
  // The whole poem is known at once: copy, save and credits carry all nine.
  ASSERT_TRUE(state.CurrentPoem());
  EXPECT_EQ(state.CurrentPoem()->lines.size(), 9u);
  // Back from the first page: nothing.
  OnTurnPage(services, state, -1);
  EXPECT_EQ(state.ShownPage(), 0);

  services.ClearLog();
  OnPoemAreaClicked(services, state);  // the next page is typed, with the sound
  ASSERT_TRUE(AwaitTurnWaiting(state));
  EXPECT_EQ(PoemLabels(services), Slice(lines, 4));
  EXPECT_EQ(services.Cue(), "第2/3页 · 单击、滚轮或翻页键翻页");
  const FakeServices::Log log = services.CallLog();
  EXPECT_EQ(CountOf(log, "play -1 " + GbkToUtf8String(TypingSoundPath())), 1);
  EXPECT_NE(std::find(log.begin(), log.end(), "label2=万|"), log.end());  // typed, not pasted

  OnTurnPage(services, state, 1);  // the wheel or a page key pages on as well
  worker.join();                   // the last page ends the worker
  EXPECT_EQ(PoemLabels(services), Slice(lines, 8));
  EXPECT_EQ(services.CallLog().back(), "pause");

  // All typed: pages now turn whole; a click after the last comes to the first.
  services.ClearLog();
  OnPoemAreaClicked(services, state);
  EXPECT_EQ(state.ShownPage(), 0);
  EXPECT_EQ(PoemLabels(services), Slice(lines, 0));
  EXPECT_EQ(services.Note(Label::k2).whole, Utf8ToGbk(lines[0]));
  OnTurnPage(services, state, 5);  // the wheel stops at the last page
  EXPECT_EQ(state.ShownPage(), 2);
  EXPECT_EQ(services.Cue(), "第3/3页 · 单击、滚轮或翻页键翻页");
  EXPECT_EQ(CountOf(services.CallLog(), "pause"), 0);
}

TEST_F(ShowPoemPageTest, ANewerPressEndsAWorkerWaitingForAPageTurn) {
  std::thread worker([&] { ShowPoemPage(services, state, ticket, Text(PoemPage(NineLines()))); });
  ASSERT_TRUE(AwaitTurnWaiting(state));
  services.ClearLog();
  state.BeginPress();
  worker.join();
  // It leaves the newer press's labels and sound alone.
  EXPECT_EQ(services.CallLog(), FakeServices::Log{});
}

TEST_F(ShowPoemPageTest, AClickWhileAPageTypesFinishesThatPageOnly) {
  const std::vector<std::string> lines = NineLines();
  services.OnSleep([&](int call) {
    if (call == 2) OnPoemAreaClicked(services, state);
  });
  std::thread worker([&] { ShowPoemPage(services, state, ticket, Text(PoemPage(lines))); });
  ASSERT_TRUE(AwaitTurnWaiting(state));
  EXPECT_EQ(PoemLabels(services), Slice(lines, 0));
  services.OnSleep({});
  services.ClearLog();
  OnPoemAreaClicked(services, state);  // a turn now, not a finish
  ASSERT_TRUE(AwaitTurnWaiting(state));
  EXPECT_EQ(services.LabelWrites(Label::k2).size(), 7u);  // "" then 万| … 万字成行。
  state.BeginPress();
  worker.join();
}

TEST_F(ShowPoemPageTest, FewerLinesFillFewerLabelsAndTheOthersKeepTheirText) {
  ShowPoemPage(services, state, ticket, Text(PoemPage({kPoem[0], kPoem[1]})));
  EXPECT_EQ(PoemLabels(services), (std::vector<std::string>{kPoem[0], kPoem[1], "kept", "kept"}));
  EXPECT_EQ(services.CallLog().back(), "pause");
}

TEST_F(ShowPoemPageTest, NoPoemOrAnotherHeaderOnScreenShowsNothingButStillPauses) {
  struct Case {
    const char* what;
    Text label1;
    Text page;
  };
  const Case cases[] = {
      {"empty page (failed request)", "姓名：张三"_gbk, ""},
      {"page without the poem element", "姓名：张三"_gbk, "<html>503</html>"},
      {"a header still being typed", "姓名：张|"_gbk, Text(PoemPage(kPoem))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    services.SetLabelText(Label::k1, c.label1);
    services.ClearLog();
    ShowPoemPage(services, state, ticket, c.page);
    EXPECT_EQ(services.CallLog(), (FakeServices::Log{"pause"}));
    EXPECT_EQ(PoemLabels(services), (std::vector<std::string>(4, "kept")));
  }
}

TEST_F(ShowPoemPageTest, AnEmptyDisplayLineIsTypedWithNoStepsAndEndsEmpty) {
  const std::string page =
      Utf8ToGbk("<div class='commetcontentNew'>张灯，\r\n三五。</div></li>").str();
  ShowPoemPage(services, state, ticket, Text(page));
  EXPECT_EQ(PoemLabels(services), (std::vector<std::string>{"张灯，", "", "三五。", "kept"}));
  EXPECT_EQ(services.LabelWrites(Label::k3), (std::vector<std::string>{""}));
}

TEST_F(ShowPoemPageTest, ASupersededWorkerTypesNothingAndLeavesTheSoundAlone) {
  // Same header text on screen, but a newer press has begun since.
  state.NewTicket();
  ShowPoemPage(services, state, ticket, Text(PoemPage(kPoem)));
  EXPECT_EQ(services.CallLog(), FakeServices::Log{});
}

// A click while the lines type: the rest of the poem at once, then the pause.
TEST_F(ShowPoemPageTest, AClickDuringThePoemShowsTheRestAtOnce) {
  services.OnSleep([&](int call) {
    if (call == 3) OnPoemAreaClicked(services, state);
  });
  ShowPoemPage(services, state, ticket, Text(PoemPage(kPoem)));
  EXPECT_EQ(services.LabelWrites(Label::k2),
            (std::vector<std::string>{"张|", "张灯|", "张灯结|", kPoem[0]}));
  for (Label label : {Label::k3, Label::k4, Label::k5})
    EXPECT_EQ(services.LabelWrites(label).size(), 1u) << testing::LabelName(label);
  EXPECT_EQ(PoemLabels(services), kPoem);
  EXPECT_EQ(services.CallLog().back(), "pause");
}

TEST_F(ShowPoemPageTest, KeepsThePoemWithItsCreditsAndNamesEachLabelByItsWholeLine) {
  const std::string credits =
      "<ol class=\"credits\"><li><span "
      "class=\"line\">张灯结彩映楼台</span>　李白〔唐〕《静夜思》</li>"
      "<li><span class=\"line\">三五良宵月满怀</span>　出处不详</li></ol>";
  const Text page(PoemPage({kPoem[0], kPoem[1]}) + Utf8ToGbk(credits).str());
  std::vector<std::string> namesWhileTyping;
  services.OnSleep([&](int call) {
    if (call == 1) namesWhileTyping.push_back(GbkToUtf8String(services.Note(Label::k3).whole));
  });
  ShowPoemPage(services, state, ticket, page, "张三"_gbk);

  // Before line 2 is typed its label already stands for the whole line.
  EXPECT_EQ(namesWhileTyping, (std::vector<std::string>{kPoem[1]}));
  const std::optional<ShownPoem> poem = state.CurrentPoem();
  ASSERT_TRUE(poem);
  EXPECT_EQ(poem->name, "张三"_gbk);
  EXPECT_EQ(poem->header, "姓名：张三"_gbk);
  EXPECT_EQ(poem->lines, (std::vector<Text>{Utf8ToGbk(kPoem[0]), Utf8ToGbk(kPoem[1])}));
  EXPECT_EQ(services.Note(Label::k2).credit, "李白〔唐〕《静夜思》"_gbk);
  EXPECT_EQ(services.Note(Label::k3).credit, Text());
  EXPECT_EQ(services.Note(Label::k4).whole, Text());
}

// Presses through the generate command, workers fetching from the loopback
// service; deferred threads let each test choose when a worker runs.
class PoemWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Server().ClearRequests();
    Server().SetResponse(200, PoemPage(kPoem));
  }
  void Press(const char* nameUtf8) {
    services.SetEditText(Utf8ToGbk(nameUtf8));
    OnGenerateClicked(services, state);
  }

  FakeServices services;
  ProgramState state{Server().Host()};
};

TEST_F(PoemWorkerTest, APressEndsWithTheHeaderAndFourLinesAndTheSoundPaused) {
  Press("张三");
  // Typed into the box during the animation: part of the name the worker sends.
  services.SetEditText("张三丰"_gbk);
  EXPECT_EQ(services.RunStartedThreads(), 1);

  EXPECT_EQ(services.LabelText(Label::k1), "姓名：张三"_gbk);
  EXPECT_EQ(PoemLabels(services), kPoem);
  EXPECT_EQ(services.CallLog().back(), "pause");
  const auto requests = Server().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/fasong.php?w=%u5F20%u4E09%u4E30%20&num=7&type=1&yayuntype=3");
}

TEST_F(PoemWorkerTest, AFailedRequestShowsNoPoemAndStillPausesTheSound) {
  state.SetPoemServiceHost("127.0.0.1:1");  // nothing listens there
  Press("张三");
  services.RunStartedThreads();
  EXPECT_EQ(PoemLabels(services), (std::vector<std::string>(4, "")));
  EXPECT_EQ(services.CallLog().back(), "pause");
}

TEST_F(PoemWorkerTest, AWorkerStopsBeforeItsNextStepOnceANewerPressBegins) {
  Press("张三");
  // While the first worker sleeps after its first step, the same name is pressed again.
  services.OnSleep([&](int) {
    services.OnSleep({});
    services.ClearLog();
    Press("张三");
  });
  services.RunStartedThreads();  // the first worker, then the second press's

  // From the newer press on, 透明标签2 is emptied and then shows one animation
  // of the newer worker only; the older worker neither types nor pauses.
  std::vector<std::string> expected = {"",
                                       "张|",
                                       "张灯|",
                                       "张灯结|",
                                       "张灯结彩|",
                                       "张灯结彩映|",
                                       "张灯结彩映楼|",
                                       "张灯结彩映楼台|",
                                       "张灯结彩映楼台，|",
                                       "张灯结彩映楼台，"};
  EXPECT_EQ(services.LabelWrites(Label::k2), expected);
  EXPECT_EQ(PoemLabels(services), kPoem);
  const FakeServices::Log log = services.CallLog();
  EXPECT_EQ(CountOf(log, "pause"), 1);
  EXPECT_EQ(log.back(), "pause");
}

TEST_F(PoemWorkerTest, AnOlderWorkerWithAnEqualHeaderDoesNotTypeAgain) {
  Press("张三");
  Press("张三");  // equal header text: only the press tells them apart
  services.ClearLog();
  EXPECT_EQ(services.RunStartedThreads(), 2);

  EXPECT_EQ(PoemLabels(services), kPoem);
  EXPECT_EQ(services.LabelWrites(Label::k2).size(), 9u);  // one animation, not two
  EXPECT_EQ(CountOf(services.CallLog(), "pause"), 1);
}

TEST_F(PoemWorkerTest, AWorkerEndingDuringANewerHeaderAnimationLeavesItsSoundPlaying) {
  Press("张三");
  // The first worker finishes while the second press types its header.
  services.OnProcessEvents([&](int) {
    services.OnProcessEvents({});
    services.RunStartedThreads();
  });
  services.ClearLog();
  Press("李四");

  const FakeServices::Log log = services.CallLog();
  EXPECT_EQ(CountOf(log, "pause"), 0);
  EXPECT_EQ(PoemLabels(services), (std::vector<std::string>(4, "")));
  EXPECT_EQ(services.LabelText(Label::k1), "姓名：李四"_gbk);

  services.RunStartedThreads();
  EXPECT_EQ(PoemLabels(services), kPoem);
  EXPECT_EQ(services.CallLog().back(), "pause");
}

TEST_F(PoemWorkerTest, NestedPressesEndWithTheNewerHeaderAndOnePoem) {
  services.OnProcessEvents([&](int call) {
    if (call == 2) {
      services.OnProcessEvents({});
      Press("Bob");
    }
  });
  Press("张三");
  ASSERT_EQ(services.StartedThreads(), 2);
  services.ClearLog();
  services.RunStartedThreads();

  EXPECT_EQ(services.LabelText(Label::k1), "姓名：Bob"_gbk);
  EXPECT_EQ(PoemLabels(services), kPoem);
  EXPECT_EQ(services.LabelWrites(Label::k2).size(), 9u);
  EXPECT_EQ(CountOf(services.CallLog(), "pause"), 1);
}

TEST(PoemWorkerOnThreads, WorkersOnRealThreadsFillTheLabels) {
  FakeServices services(FakeServices::Threads::kReal);
  ProgramState state(Server().Host());
  Server().SetResponse(200, PoemPage(kPoem));
  services.SetEditText("张三"_gbk);
  OnGenerateClicked(services, state);
  services.JoinThreads();
  EXPECT_EQ(PoemLabels(services), kPoem);
  EXPECT_EQ(services.CallLog().back(), "pause");
}

}  // namespace
}  // namespace cangtou
