#include "base/localeinfo.h"

QString userLocaleName(int kind, const QLocale& locale)
{
    // The "C" locale names no language or country of a user.
    if (locale.language() == QLocale::C)
        return {};
    QString name;
    if (kind == LocaleEnglishLanguage) {
        name = QLocale::languageToString(locale.language());
    } else if (kind == LocaleEnglishCountry) {
        // Newer locale data spells Turkey's English name differently; the content
        // server and stored requests know it as "Turkey".
        if (locale.territory() == QLocale::Turkey)
            return QStringLiteral("Turkey");
        name = QLocale::territoryToString(locale.territory());
    }
    const qsizetype nul = name.indexOf(QChar(0));
    if (nul >= 0)
        name.truncate(nul);
    return name.left(254);
}
