/*
 * Tests the typewriter animation through FakeServices, which records label writes, sleeps and
 * event processing in one call log. The cases pin down several rules: the step count is the byte
 * length halved and truncated, capped at 64. Cuts are made by bytes and can split a two-byte GBK
 * character. Each step is followed by a sleep and then event processing. A refused write stops the
 * animation early. finishNow jumps to the whole text. TypeOut reads the text again at every step.
 */
#include "app/logic/typing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/logic/tests/fake_services.h"
#include "text/codec.h"

namespace cangtou {
namespace {

using testing::FakeServices;

TEST(TypeOutLabel, ShowsTwoMoreBytesAndABarPerStepThenTheWholeText) {
  struct Case {
    Text text;
    std::vector<std::string> writes;  // what the label shows, in order
  };
  // "" and "a" make no steps, only the final write. "ab" is 2 bytes, so one step "ab|" and then
  // "ab". The GBK name line is 10 bytes, so 5 steps of two bytes, one character each.
  const Case cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"ab", {"ab|", "ab"}},
      {"姓名：张三"_gbk, {"姓|", "姓名|", "姓名：|", "姓名：张|", "姓名：张三|", "姓名：张三"}},
      // 15 bytes: 7 steps, the 15th byte only with the whole line.
      {"123456789012345",
       {"12|", "1234|", "123456|", "12345678|", "1234567890|", "123456789012|", "12345678901234|",
        "123456789012345"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(GbkToUtf8String(c.text));
    FakeServices services;
    TypeOutLabel(services, Label::k3, c.text);
    EXPECT_EQ(services.LabelWrites(Label::k3), c.writes);
    EXPECT_EQ(services.LabelText(Label::k3), c.text);
  }
}

TEST(TypeOutLabel, CutsByBytesSoAStepCanEndWithHalfACharacter) {
  FakeServices services;
  // 4 bytes give 2 steps: the first cut at 2 bytes holds A and the first byte of 张, the second
  // holds all 4 bytes with the bar, and then the text follows without the bar.
  const Text text = "A张B"_gbk;  // A, the two bytes of 张, B
  TypeOutLabel(services, Label::k2, text);
  EXPECT_EQ(services.LabelWriteBytes(Label::k2),
            (std::vector<Text>{Text(text.str().substr(0, 2) + "|"), Text(text.str() + "|"), text}));
}

TEST(TypeOutLabel, SleepsThreeHundredMillisecondsThenProcessesEventsAfterEachStep) {
  FakeServices services;
  TypeOutLabel(services, Label::k1, "abcd");
  EXPECT_EQ(services.CallLog(),
            (FakeServices::Log{"label1=ab|", "sleep 300", "events", "label1=abcd|", "sleep 300",
                               "events", "label1=abcd"}));
}

TEST(TypeOutWith, StopsBeforeTheFirstRefusedWrite) {
  FakeServices services;
  std::vector<std::string> shown;
  const bool whole = TypeOutWith(services, "abcdef", [&](const Text& t) {
    // The third write is refused, so TypeOutWith returns false after two steps and the whole text
    // is never written. The log holds only the sleeps and events that followed the two accepted
    // writes.
    if (shown.size() == 2) return false;
    shown.push_back(t.str());
    return true;
  });
  EXPECT_FALSE(whole);
  EXPECT_EQ(shown, (std::vector<std::string>{"ab|", "abcd|"}));
  EXPECT_EQ(services.CallLog(), (FakeServices::Log{"sleep 300", "events", "sleep 300", "events"}));
}

// A runaway line (a 50 MB one would type for 87 days) is typed only so far.
TEST(TypeOutLabel, TypesAtMostSixtyFourStepsThenShowsTheWholeLine) {
  struct Case {
    std::size_t bytes;
    long steps;
  };
  // 127 bytes give 63 steps (127 / 2 truncated). At 128 bytes and beyond, the cap of 64 applies,
  // so the last barred write holds 128 bytes before the full line appears.
  const Case cases[] = {{127, 63}, {128, 64}, {129, 64}, {5000, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    FakeServices services;
    const Text line(std::string(c.bytes, 'x'));
    TypeOutLabel(services, Label::k2, line);
    const std::vector<Text> writes = services.LabelWriteBytes(Label::k2);
    // One barred write per step, plus the final write of the whole line.
    ASSERT_EQ(static_cast<long>(writes.size()), c.steps + 1);
    EXPECT_EQ(writes[writes.size() - 2], Text(std::string(2 * c.steps, 'x') + "|"));
    EXPECT_EQ(writes.back(), line);
    const FakeServices::Log log = services.CallLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "sleep 300"), c.steps);
  }
}

TEST(TypeOutWith, FinishNowShowsTheWholeTextBeforeTheNextStep) {
  struct Case {
    int askedAfterSleep;  // finishNow turns true during this sleep; 0: never
    std::vector<std::string> shown;
  };
  // "abcdef" makes 3 steps and finishNow is asked before each one. If it turns true during sleep
  // 1, steps 2 and 3 are skipped and the whole text follows. During sleep 3 no step is left, so
  // the output matches never asking.
  const Case cases[] = {
      {0, {"ab|", "abcd|", "abcdef|", "abcdef"}},
      {1, {"ab|", "abcdef"}},
      {2, {"ab|", "abcd|", "abcdef"}},
      {3, {"ab|", "abcd|", "abcdef|", "abcdef"}},  // after the last step: nothing left to skip
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.askedAfterSleep);
    FakeServices services;
    bool finish = false;
    // call is the 1-based count of sleeps so far, and finish stays true once set.
    services.OnSleep([&](int call) { finish = finish || call == c.askedAfterSleep; });
    std::vector<std::string> shown;
    const bool whole = TypeOutWith(
        services, "abcdef",
        [&](const Text& t) {
          shown.push_back(t.str());
          return true;
        },
        [&] { return finish; });
    EXPECT_TRUE(whole);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(TypeOut, ReadsTheTextAgainAtEveryStepAndTheEnd) {
  FakeServices services;
  Text text = "abcdef";
  services.OnSleep([&](int call) {
    // The 3 steps come from the 6-byte text, so after the first step the new 8-byte text is cut at
    // 4 and 6 bytes, and it is shown whole only in the final write.
    if (call == 1) text = "ABCDEFGH";  // 3 steps were fixed by the first text
  });
  std::vector<std::pair<std::string, bool>> shown;
  TypeOut(services, {.text = [&] { return text; },
                     .show =
                         [&](const Text& t, bool whole) {
                           shown.emplace_back(t.str(), whole);
                           return true;
                         },
                     .finishNow = {}});
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{
                       {"ab|", false}, {"ABCD|", false}, {"ABCDEF|", false}, {"ABCDEFGH", true}}));
}

}  // namespace
}  // namespace cangtou
