/*
 * Picks the track language: a trimmed config value first, then a fixed code or the language part
 * of the locale name.
 */
#include "playback/audiolanguage.h"

#include "base/serverbases.h"

QString AudioLanguage::confKey()
{
    return QStringLiteral("audio-language");
}

QString AudioLanguage::preferred(const QString& confText, bool turkish,
                                 const QString& systemLocaleName)
{
    const QString named = ServerConfig::confValue(confText, confKey()).trimmed();
    if (!named.isEmpty())
        return named;
    // A locale name without an underscore comes back whole.
    return turkish ? QStringLiteral("tr") : systemLocaleName.section(QLatin1Char('_'), 0, 0);
}
