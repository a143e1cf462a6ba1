/*
 * Picks and installs Qt's own translation for the process environment. LoadQtTranslations takes
 * the locale from the first non-empty of LC_ALL, LC_MESSAGES and LANG. It passes that locale, with
 * LANGUAGE, to WantedQtTranslation, where the first LANGUAGE entry decides when present and the
 * locale decides otherwise. ForLanguage maps a name to zh_CN, zh_TW or empty. A translator is
 * installed only when Qt's translations folder holds the matching qtbase file.
 */
#include "app/qt/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>

namespace cangtou {
namespace {

QString ForLanguage(std::string_view name) {
  // "C.UTF-8" also counts as C, through the "C." prefix.
  if (name.empty() || name == "C" || name.starts_with("C.") || name == "POSIX")
    return QStringLiteral("zh_CN");
  // Any language other than Chinese gets no translation at all.
  if (!name.starts_with("zh")) return {};
  // For example, "zh_HK.UTF-8" and "zh_Hant" give zh_TW, while "zh_SG" and "zh" give zh_CN.
  const bool traditional = name.starts_with("zh_TW") || name.starts_with("zh_HK") ||
                           name.starts_with("zh_MO") || name.find("Hant") != name.npos;
  return traditional ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN");
}

std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable reads as empty, the same as one that is set but empty.
  return value ? value : "";
}

}  // namespace

QString WantedQtTranslation(std::string_view language, std::string_view locale) {
  // LANGUAGE lists languages in order; its first decides here.
  const std::string_view first = language.substr(0, language.find(':'));
  if (!first.empty()) return ForLanguage(first);
  return ForLanguage(locale);
}

bool LoadQtTranslations() {
  std::string_view locale = Variable("LC_ALL");
  if (locale.empty()) locale = Variable("LC_MESSAGES");
  if (locale.empty()) locale = Variable("LANG");
  const QString wanted = WantedQtTranslation(Variable("LANGUAGE"), locale);
  if (wanted.isEmpty()) return false;
  // Owned by the application: it lives as long as the program.
  auto* translator = new QTranslator(QCoreApplication::instance());
  // This looks for qtbase_zh_CN or qtbase_zh_TW in Qt's installed translations path.
  if (!translator->load(QStringLiteral("qtbase_") + wanted,
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // A translator that failed to load is deleted at once rather than left as an unused child of
    // the application.
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace cangtou
