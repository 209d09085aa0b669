#pragma once

#include <QLocale>
#include <QString>

// Locale item codes of the English language and country names.
constexpr int LocaleEnglishLanguage = 4097;
constexpr int LocaleEnglishCountry = 4098;

// The English name of the user's language ("Turkish") or country ("Turkey"), or an
// empty text when the locale has none. Linux has no such query: the names come
// from the locale the user's environment selects (LC_ALL, LC_MESSAGES, LANG).
QString userLocaleName(int kind, const QLocale& locale = QLocale::system());
