/*
 * Checks that OnMainWindowCreated gives labels 1 to 5, in that order, a 26-point upright font with
 * no weight or decoration and one fixed face. It then fills the background combo box, with
 * focusing that box as the last call.
 */
#include "app/logic/window_created.h"

#include <gtest/gtest.h>

#include "app/logic/tests/fake_services.h"
#include "text/codec.h"

namespace cangtou {
namespace {

using testing::FakeServices;

TEST(OnMainWindowCreated, GivesTheFiveLabelsTheirFontThenFillsTheBackgroundList) {
  FakeServices services;
  OnMainWindowCreated(services);

  const auto fonts = services.Fonts();
  ASSERT_EQ(fonts.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // Label values 1 to 5 are cast from the index, so the fonts must come in label order.
    EXPECT_EQ(fonts[i].first, static_cast<Label>(i + 1));
    const FontSpec& font = fonts[i].second;
    EXPECT_EQ(font.angle, 0);
    EXPECT_FALSE(font.bold);
    EXPECT_FALSE(font.italic);
    EXPECT_FALSE(font.underline);
    EXPECT_FALSE(font.strikeOut);
    EXPECT_EQ(font.points, 26);
    EXPECT_EQ(font.face, Text("Hanzi-Pinyin-Font"));
  }
  // No 背景 beside the test program: the list holds 默认 alone, selected and focused.
  const FakeServices::Log log = services.CallLog();
  EXPECT_EQ(log.back(), "focus combo");
  EXPECT_EQ(services.ComboItems(), std::vector<Text>{"默认"_gbk});
  EXPECT_EQ(services.ComboSelection(), 0);
}

}  // namespace
}  // namespace cangtou
