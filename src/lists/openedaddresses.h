#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The user's list "Açılan adresler" / "Opened addresses": every single stream opened
// from outside, newest first, kept as an extended M3U file that the embedded server
// serves like any other list.
class OpenedAddresses
{
public:
    static QString listId() { return QStringLiteral("opened"); }
    static QString listName(bool turkish)
    {
        return turkish ? QStringLiteral("Açılan adresler") : QStringLiteral("Opened addresses");
    }
    static int capacity() { return 50; }

    // Reads the list's file; a missing or foreign file gives an empty list.
    static OpenedAddresses fromPlaylist(const QByteArray& m3u);
    QByteArray toPlaylist() const;

    // Puts the address first (moving it there when it is already in the list),
    // dropping the oldest beyond capacity().
    void add(const QString& location);
    const QStringList& locations() const { return m_locations; }

private:
    QStringList m_locations;
};
