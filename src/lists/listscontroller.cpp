/*
 * Merges three sources of lists: those from zavrek.conf (m_conf, rebuilt by load), the user's own
 * (m_user, kept in lists/lists.json with passwords in the secret store) and the addresses opened
 * by hand (m_opened, kept in lists/opened.m3u). Each change follows one order: update m_user or
 * m_opened, save, then apply, which hands the served lists to the services and emits changed.
 * Passwords arrive asynchronously after load; their callbacks hold a weak pointer to m_alive and
 * do nothing once it has expired.
 */
#include "lists/listscontroller.h"

#include "base/programfolder.h"
#include "lists/listconfig.h"
#include "lists/privatefile.h"

#include <QDir>
#include <QFile>

ListsController::ListsController(QString programFolder, SecretStore& secrets, Services services,
                                 bool turkish)
    : m_folder(std::move(programFolder)), m_secrets(secrets), m_services(std::move(services)),
      m_turkish(turkish)
{
}

QString ListsController::listsFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("lists"));
}

QString ListsController::cacheFolder() const
{
    return QDir(listsFolder()).filePath(QStringLiteral("cache"));
}

QString ListsController::openedFile() const
{
    return QDir(listsFolder()).filePath(QStringLiteral("opened.m3u"));
}

void ListsController::load(const QString& confText)
{
    // The folder is made before anything in it is read or written.
    makePrivateFolder(listsFolder());
    const ListConfig::Result conf = ListConfig::read(confText, m_folder);
    m_conf = conf.lists;
    m_refreshMinutes = conf.refreshMinutes;
    for (const QString& warning : conf.warnings)
        if (m_services.log)
            m_services.log(warning);

    // A missing lists.json keeps m_user as it is; unreadable content is logged and also keeps it.
    const auto kept = readWholeFile(QDir(listsFolder()).filePath(QStringLiteral("lists.json")));
    if (kept) {
        if (auto lists = UserLists::fromJson(*kept))
            m_user = *lists;
        else if (m_services.log)
            m_services.log(QStringLiteral("lists.json is not a file of lists; starting without "
                                          "the window's lists"));
    }
    // The desktop's store may take its time (it may even ask the user to unlock it):
    // a list is served once its secret is in, and nobody waits for it meanwhile.
    m_loading = true;
    const std::weak_ptr<const bool> alive = m_alive;
    for (const UserList& list : m_user.lists()) {
        if (!UserLists::needsSecret(list))
            continue;
        // A store that answers at once calls secretRead inside this loop, while m_loading is still
        // true, so that answer is applied only once, by the apply at the end of load.
        m_secrets.readAsync(
            UserLists::secretKey(list.id),
            [this, alive, id = list.id, name = list.name](const SecretStore::Read& secret) {
                if (!alive.expired())
                    secretRead(id, name, secret);
            });
    }
    m_loading = false;
    if (const auto opened = readWholeFile(openedFile()))
        m_opened = OpenedAddresses::fromPlaylist(*opened);
    apply();
}

void ListsController::secretRead(const QString& id, const QString& name,
                                 const SecretStore::Read& secret)
{
    // Missing and Unavailable alike leave the list without a password, so servedLists drops a
    // provider list.
    if (secret.outcome != SecretStore::Outcome::Done) {
        if (m_services.log)
            m_services.log(QStringLiteral("the password of the list \"%1\" is not in the secret "
                                          "store; the list stays empty until it is added again")
                               .arg(name));
        return;
    }
    m_user.applySecret(id, secret.value);
    // During load(), which applies everything at its end.
    if (!m_loading)
        apply();
}

QList<UserList> ListsController::lists() const
{
    QList<UserList> all;
    // Taken by copy: a conf list is on unless its id is in confListsOff, and m_conf itself is
    // never changed here.
    for (UserList list : m_conf) {
        list.enabled = !m_user.confListsOff().contains(list.id);
        all.append(list);
    }
    all.append(m_user.lists());
    // The opened list comes last, and only while it holds any address; it is served from its own
    // file.
    if (!m_opened.locations().isEmpty()) {
        UserList opened;
        opened.id = OpenedAddresses::listId();
        opened.name = OpenedAddresses::listName(m_turkish);
        opened.kind = UserList::Kind::File;
        opened.location = openedFile();
        all.append(opened);
    }
    return all;
}

QList<UserList> ListsController::servedLists() const
{
    QList<UserList> served;
    for (const UserList& list : lists()) {
        // A list whose secret could not be read has nowhere to come from.
        const bool incomplete = list.location.isEmpty() ||
                                (list.kind == UserList::Kind::Provider && list.password.isEmpty());
        if (!incomplete)
            served.append(list);
    }
    return served;
}

bool ListsController::isConfList(const QString& id) const
{
    for (const UserList& list : m_conf)
        if (list.id == id)
            return true;
    return false;
}

bool ListsController::save()
{
    // Callers ignore the result; m_user stays changed even when the file could not be written.
    return writePrivateFile(QDir(listsFolder()).filePath(QStringLiteral("lists.json")),
                            m_user.toJson());
}

void ListsController::apply()
{
    if (m_services.apply)
        m_services.apply(servedLists());
    emit changed();
}

QString ListsController::add(UserList list)
{
    const QString id = m_user.add(list);
    const UserList& added = *m_user.find(id);
    // A list that needs a password is kept only if its password could be stored; otherwise it is
    // removed again and the empty id tells the caller.
    if (UserLists::needsSecret(added) &&
        m_secrets.write(UserLists::secretKey(id), UserLists::secretOf(added)) !=
            SecretStore::Outcome::Done) {
        m_user.remove(id);
        if (m_services.log)
            m_services.log(QStringLiteral("the password of a new list could not be kept; the "
                                          "list was not added"));
        return {};
    }
    save();
    apply();
    return id;
}

bool ListsController::remove(const QString& id)
{
    // The opened list is emptied and its file deleted; it is not held in m_user.
    if (id == OpenedAddresses::listId()) {
        m_opened = OpenedAddresses();
        QFile::remove(openedFile());
    } else if (!m_user.remove(id)) {
        return false;
    }
    // The secret key and state are dropped for every removed id, whether or not the list had a
    // password.
    m_secrets.remove(UserLists::secretKey(id));
    m_states.remove(id);
    save();
    apply();
    return true;
}

bool ListsController::move(const QString& id, int delta)
{
    // A refused change writes nothing and emits nothing; the same holds for setEnabled and rename.
    if (!m_user.move(id, delta))
        return false;
    save();
    apply();
    return true;
}

bool ListsController::setEnabled(const QString& id, bool enabled)
{
    if (isConfList(id)) {
        // Already in the asked state returns false: asking to enable a list not in confListsOff
        // gives false == false, so nothing is saved.
        if (m_user.confListsOff().contains(id) == !enabled)
            return false;
        m_user.setConfListEnabled(id, enabled);
    } else if (!m_user.setEnabled(id, enabled)) {
        return false;
    }
    save();
    apply();
    return true;
}

bool ListsController::rename(const QString& id, const QString& name)
{
    if (!m_user.rename(id, name))
        return false;
    save();
    apply();
    return true;
}

void ListsController::refresh(const QString& id)
{
    if (m_services.refresh)
        m_services.refresh(id);
}

QString ListsController::addOpened(const QString& location)
{
    m_opened.add(location);
    // Its addresses may carry a provider's credentials.
    writePrivateFile(openedFile(), m_opened.toPlaylist());
    apply();
    // The file changed under the same list: the server reads it again.
    refresh(OpenedAddresses::listId());
    // Always the one fixed id, whatever location was added.
    return OpenedAddresses::listId();
}
