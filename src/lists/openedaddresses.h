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

    // Reads the list's file; a missing or foreign file gives an empty list, a line
    // with a control character is left out.
    static OpenedAddresses fromPlaylist(const QByteArray& m3u);
    QByteArray toPlaylist() const;

    // Puts the address first (moving it there when it is already in the list),
    // dropping the oldest beyond capacity(). False, and nothing added, for an
    // address with a control character (OpenTarget::isClean): one line of the
    // file is one address.
    bool add(const QString& location);
    const QStringList& locations() const { return m_locations; }

private:
    QStringList m_locations;
};
