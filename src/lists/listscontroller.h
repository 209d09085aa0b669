#pragma once

#include "lists/openedaddresses.h"
#include "lists/secretstore.h"
#include "lists/userlist.h"
#include "lists/userlists.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The user's lists as the program keeps them: those of zavrek.conf first, then the
// window's, then the opened addresses; their secrets in the secret store; and which
// of them the embedded server serves. Every change is saved and handed to the server
// at once.
//
// On disk, below the program folder's "lists" (the user's alone): "lists.json",
// "opened.m3u", "secrets.json" where no secret store answers, and "cache", where the
// server keeps its last good copies.
class ListsController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListsController)

public:
    struct Services
    {
        // The lists the server knows now, secrets filled in; it shows those that are
        // on and keeps the copies of the others. A list it no longer gets is gone,
        // copies and all.
        std::function<void(const QList<UserList>&)> apply;
        // Empty id: all lists.
        std::function<void(const QString& id)> refresh;
        std::function<void(const QString& line)> log;
    };

    ListsController(QString programFolder, SecretStore& secrets, Services services, bool turkish);

    // Reads what was kept and the list lines of zavrek.conf, then applies them; a list
    // whose secret the store has not given yet is applied again once it has.
    void load(const QString& confText);

    // Every list in the menu's order, enabled or not.
    QList<UserList> lists() const;
    // The lists the server gets: all but those whose secret is missing.
    QList<UserList> servedLists() const;
    int refreshMinutes() const { return m_refreshMinutes; }
    QString cacheFolder() const;
    QString listsFolder() const;

    // The window's actions; each returns whether anything changed. An added list
    // whose secret cannot be kept anywhere is not added (empty id).
    QString add(UserList list);
    bool remove(const QString& id);
    bool move(const QString& id, int delta);
    bool setEnabled(const QString& id, bool enabled);
    bool rename(const QString& id, const QString& name);
    void refresh(const QString& id);

    // A single stream opened from outside joins the opened addresses (on, first);
    // returns that list's id.
    QString addOpened(const QString& location);
    QString openedFile() const;

    void setState(const QString& id, const UserListState& state) { m_states[id] = state; }
    UserListState state(const QString& id) const { return m_states.value(id); }

signals:
    // The lists changed, after the server was handed them.
    void changed();

private:
    bool save();
    void apply();
    bool isConfList(const QString& id) const;
    void secretRead(const QString& id, const QString& name, const SecretStore::Read& secret);

    QString m_folder;
    SecretStore& m_secrets;
    Services m_services;
    bool m_turkish;
    UserLists m_user;
    QList<UserList> m_conf;
    OpenedAddresses m_opened;
    int m_refreshMinutes = 720;
    QHash<QString, UserListState> m_states;
    bool m_loading = false;
    // Secrets that arrive after the controller is gone find this expired.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};
