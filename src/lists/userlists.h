#pragma once

#include "lists/userlist.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The lists the user made in the window, in the menu's order, and how they are kept
// in "lists.json" of the program folder. What is secret (a provider's password, an
// address that carries one) is never part of that file: it goes to the secret
// store under secretKey().
class UserLists
{
public:
    const QList<UserList>& lists() const { return m_lists; }
    const UserList* find(const QString& id) const;

    // Gives the list a new id and, when it has none, a name; returns the id.
    QString add(UserList list);
    bool remove(const QString& id);
    // Moves a list `delta` places up (negative) or down, stopping at the ends.
    bool move(const QString& id, int delta);
    bool setEnabled(const QString& id, bool enabled);
    // An empty name gives the list its name from where it comes from.
    bool rename(const QString& id, const QString& name);
    // Fills in what the secret store gave back for a list.
    void applySecret(const QString& id, const QString& secret);

    // Lists of zavrek.conf are changed in the file, but the window may turn them off.
    const QStringList& confListsOff() const { return m_confOff; }
    void setConfListEnabled(const QString& id, bool enabled);

    QByteArray toJson() const;
    // std::nullopt for a file that is not ours; entries that make no sense are
    // left out.
    static std::optional<UserLists> fromJson(const QByteArray& json);

    // An absolute http or https address with a host.
    static bool isAddress(const QString& text);
    // User information, a password, user name or token in the query, or the
    // credential path of a provider's stream addresses ("/live/USER/PASS/...").
    static bool carriesSecret(const QString& address);
    // A list keeps a secret when it is a provider login or its address carries one.
    static bool needsSecret(const UserList& list);
    static QString secretOf(const UserList& list);
    static QString secretKey(const QString& id) { return QStringLiteral("list-") + id; }
    // The host of an address, the base name of a file.
    static QString nameFor(const UserList& list);

private:
    QList<UserList> m_lists;
    int m_nextId = 1;
    QStringList m_confOff;
};
