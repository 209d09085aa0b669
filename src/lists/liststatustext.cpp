/*
 * Turns a list's UserListState into the short phrases the list window shows, in Turkish or
 * English. Each function reads only the state, the language flag and, for the age, `now`, so they
 * can be called in any order.
 */
#include "lists/liststatustext.h"

#include <QLocale>

QString ListStatusText::channels(const UserListState& state, bool turkish)
{
    // A negative count means no read has succeeded yet; zero still shows as "0 channels".
    if (state.channels < 0)
        return turkish ? QStringLiteral("henüz okunmadı") : QStringLiteral("not read yet");
    // Grouped by the language's locale, so 12345 shows as "12.345" in Turkish and "12,345" in
    // English.
    const QString count =
        QLocale(turkish ? QLocale::Turkish : QLocale::English).toString(state.channels);
    if (turkish)
        return count + QStringLiteral(" kanal");
    return count + (state.channels == 1 ? QStringLiteral(" channel") : QStringLiteral(" channels"));
}

QString ListStatusText::updated(const UserListState& state, const QDateTime& now, bool turkish)
{
    QString text;
    if (!state.updated.isValid()) {
        text = turkish ? QStringLiteral("hiç güncellenmedi") : QStringLiteral("never updated");
    } else {
        // Whole minutes, floored at zero so an update time after `now` reads "just now". For
        // example, 150 minutes is under 48*60 and gives "2 hours ago", and 3000 minutes gives
        // 3000/1440 = "2 days ago". The day branch starts at 48 hours, so it never needs a
        // singular.
        const qint64 minutes = std::max<qint64>(0, state.updated.secsTo(now) / 60);
        QString ago;
        if (minutes < 1)
            ago = turkish ? QStringLiteral("az önce") : QStringLiteral("just now");
        else if (minutes < 60)
            ago = turkish ? QStringLiteral("%1 dakika önce").arg(minutes)
                          : QStringLiteral("%1 minute%2 ago")
                                .arg(minutes)
                                .arg(QLatin1String(minutes == 1 ? "" : "s"));
        else if (minutes < 48 * 60)
            ago = turkish ? QStringLiteral("%1 saat önce").arg(minutes / 60)
                          : QStringLiteral("%1 hour%2 ago")
                                .arg(minutes / 60)
                                .arg(QLatin1String(minutes / 60 == 1 ? "" : "s"));
        else
            ago = turkish ? QStringLiteral("%1 gün önce").arg(minutes / 1440)
                          : QStringLiteral("%1 days ago").arg(minutes / 1440);
        text = (turkish ? QStringLiteral("güncellendi: ") : QStringLiteral("updated ")) + ago;
    }
    // Added after either text, so "never updated; refreshing…" is possible.
    if (state.refreshing)
        text += turkish ? QStringLiteral("; yenileniyor…") : QStringLiteral("; refreshing…");
    return text;
}

QString ListStatusText::error(const UserListState& state, bool turkish)
{
    if (state.lastError.isEmpty())
        return {};
    return (turkish ? QStringLiteral("son deneme başarısız: ")
                    : QStringLiteral("the last try failed: ")) +
           state.lastError.in(turkish);
}
