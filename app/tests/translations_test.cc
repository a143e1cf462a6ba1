/*
 * Checks which Qt translation WantedQtTranslation picks from a LANGUAGE list and a locale name,
 * and that LoadQtTranslations loads Qt's Chinese only when Chinese is wanted. The second test
 * changes the process environment and leaves Chinese loaded.
 */
#include "app/qt/translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QPushButton>
#include <cstdlib>

namespace cangtou {
namespace {

// An empty language stands for LANGUAGE unset. Unset, C and POSIX locales fall to zh_CN, Taiwan
// and Hong Kong to zh_TW, and other languages to nothing.
TEST(WantedQtTranslation, ChineseWhenTheLanguageIsChineseOrUnset) {
  struct Case {
    const char* language;
    const char* locale;
    const char* wanted;
  };
  const Case cases[] = {
      {"", "", "zh_CN"},
      {"", "C", "zh_CN"},
      {"", "C.UTF-8", "zh_CN"},
      {"", "POSIX", "zh_CN"},
      {"", "zh_CN.UTF-8", "zh_CN"},
      {"", "zh_SG", "zh_CN"},
      {"", "zh_TW.UTF-8", "zh_TW"},
      {"", "zh_HK.Big5", "zh_TW"},
      {"", "en_US.UTF-8", ""},
      {"", "de_DE", ""},
      {"en:zh_CN", "zh_CN.UTF-8", ""},  // LANGUAGE's first wins
      {"zh_TW:en", "en_US.UTF-8", "zh_TW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " / " + c.locale);
    EXPECT_EQ(WantedQtTranslation(c.language, c.locale), QString::fromUtf8(c.wanted));
  }
}

// Loaded last in this program: from here on Qt's own words are Chinese.
TEST(LoadQtTranslations, QtsOwnButtonsSpeakChinese) {
  // Unset so that the LANG set below is the only language setting left.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) ::unsetenv(name);
  ::setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_FALSE(LoadQtTranslations());  // English asked: nothing loaded
  ::setenv("LANG", "zh_CN.UTF-8", 1);
  ASSERT_TRUE(LoadQtTranslations())
      << "qtbase_zh_CN.qm missing in "
      << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()
      << " (qt6-translations-l10n)";
  // Standard buttons take their captions from the loaded translation.
  QDialogButtonBox buttons(QDialogButtonBox::Close | QDialogButtonBox::Save |
                           QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Close)->text(), QStringLiteral("关闭"));
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
  EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
}

}  // namespace
}  // namespace cangtou
