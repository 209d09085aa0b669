/*
 * Holds the opened addresses newest first, capped at capacity(), and reads or writes them as
 * extended M3U with one #EXTINF title line before each address. Both add() and fromPlaylist()
 * refuse lines that are not clean.
 */
#include "lists/openedaddresses.h"

#include "lists/opentarget.h"

bool OpenedAddresses::add(const QString& location)
{
    if (location.isEmpty() || !OpenTarget::isClean(location))
        return false;
    // Removing before prepending moves a repeated address to the front instead of listing it
    // twice.
    m_locations.removeAll(location);
    m_locations.prepend(location);
    while (m_locations.size() > capacity())
        m_locations.removeLast();
    return true;
}

QByteArray OpenedAddresses::toPlaylist() const
{
    QByteArray m3u = "#EXTM3U\n";
    for (const QString& location : m_locations) {
        // A name holds no line end or comma that would end the entry's title early.
        QString name = OpenTarget::displayName(location);
        name.replace(QLatin1Char('\n'), QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '));
        m3u += "#EXTINF:-1," + name.toUtf8() + '\n';
        m3u += location.toUtf8() + '\n';
    }
    return m3u;
}

OpenedAddresses OpenedAddresses::fromPlaylist(const QByteArray& m3u)
{
    OpenedAddresses opened;
    const QList<QByteArray> lines = m3u.split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || !OpenTarget::isClean(line))
            continue;
        // File order is kept with the first copy of each duplicate, and adding stops at
        // capacity(), so an over-long file keeps its first 50 addresses.
        if (!opened.m_locations.contains(line) && opened.m_locations.size() < capacity())
            opened.m_locations.append(line);
    }
    return opened;
}
