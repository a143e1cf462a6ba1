// Qt's own words (the file dialog's "Save" and "Cancel", "Close", the name
// field's context menu) in Chinese, from Debian's qt6-translations-l10n.
#pragma once

#include <QString>
#include <string_view>

namespace cangtou {

// The Qt translation wanted for the environment's language: "zh_CN" or
// "zh_TW" for Chinese, and "zh_CN" when no language is set (or only C or
// POSIX), the window being Chinese; "" for another language. language is
// $LANGUAGE (a colon-separated list, winning when set), locale the first set
// of $LC_ALL, $LC_MESSAGES and $LANG.
QString WantedQtTranslation(std::string_view language, std::string_view locale);

// Installs qtbase_<wanted> from Qt's translations folder into the running
// application; false when none is wanted or it is not installed.
bool LoadQtTranslations();

}  // namespace cangtou
