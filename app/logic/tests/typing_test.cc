#include "app/logic/typing.h"

#include <gtest/gtest.h>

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
    if (shown.size() == 2) return false;
    shown.push_back(t.str());
    return true;
  });
  EXPECT_FALSE(whole);
  EXPECT_EQ(shown, (std::vector<std::string>{"ab|", "abcd|"}));
  EXPECT_EQ(services.CallLog(), (FakeServices::Log{"sleep 300", "events", "sleep 300", "events"}));
}

}  // namespace
}  // namespace cangtou
