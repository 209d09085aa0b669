/*
 * Connects the user lists, kept by ListsController, to the embedded server and the list window.
 * The constructor builds the secret keeper and the controller and loads the lists from the
 * configuration text. prepare() fills the server options before the server starts, and attach()
 * then hands over the running server and replays the statuses it already holds. Status reports go
 * from the server's threads through the listStatus callback, queued, to statusChanged on this
 * object's thread. There they update the controller's state, reload the list window, reload the
 * menu and may play a pending address. open() probes a location and then either turns on or adds a
 * list, or queues a single stream to play once the opened-addresses list has been read again.
 */
#include "app/ui/listsbridge.h"

#include "lists/filesecretstore.h"
#include "lists/openedaddresses.h"
#include "lists/secretkeeper.h"
#include "lists/ui/keychainsecretstore.h"
#include "lists/ui/listwindow.h"
#include "lists/ui/locationprobe.h"
#include "lists/userlists.h"

#include "service/embeddedserver.h"
#include "service/serveroptions.h"
#include "vocabulary/channelid.h"
#include "vocabulary/listsource.h"
#include "vocabulary/providerlogin.h"
#include "vocabulary/redact.h"
#include "vocabulary/titlecodec.h"

#include <QDir>
#include <QLoggingCategory>
#include <QMetaObject>

Q_LOGGING_CATEGORY(lcLists, "zavrek.lists", QtInfoMsg)

namespace srv = zavrek::server;

ListsBridge::ListsBridge(const QString& programFolder, const QString& confText, bool turkish,
                         bool contentServerConfigured, QObject* parent)
    : QObject(parent), m_turkish(turkish), m_contentServerConfigured(contentServerConfigured),
      m_probe(std::make_unique<LocationProbe>())
{
    const QString secretsFile = QDir(programFolder).filePath(QStringLiteral("lists/secrets.json"));
    // The keeper is given both stores and a notice callback. The callback logs the notice and
    // marks the fallback in the list window only when that window exists.
    m_secrets = std::make_unique<SecretKeeper>(std::make_unique<KeychainSecretStore>(),
                                               std::make_unique<FileSecretStore>(secretsFile),
                                               [this](const QString& notice) {
                                                   log(notice);
                                                   if (m_window)
                                                       m_window->setSecretFallbackShown(true);
                                               });

    ListsController::Services services;
    services.apply = [this](const QList<UserList>& lists) { apply(lists); };
    services.refresh = [this](const QString& id) {
        // Before attach(), or after attach(nullptr), refresh requests are dropped.
        if (m_server)
            m_server->refreshList(id);
    };
    services.log = &ListsBridge::log;
    m_controller =
        std::make_unique<ListsController>(programFolder, *m_secrets, std::move(services), turkish);
    // Loaded last, once the services are in place: apply may run during load, and with no server
    // yet it only logs.
    m_controller->load(confText);
}

ListsBridge::~ListsBridge() = default;

ListWindow* ListsBridge::window() const
{
    return m_window;
}

void ListsBridge::log(const QString& line)
{
    // Every line goes through redactSecrets before it is logged.
    qCInfo(lcLists).noquote() << zavrek::redactSecrets(line);
}

zavrek::ListSource ListsBridge::toSource(const UserList& list)
{
    zavrek::ListSource source;
    source.id = list.id;
    source.name = list.name;
    source.guides = list.guides;
    source.enabled = list.enabled;
    // For a provider, the playlist and guide addresses come from the location, user and password,
    // and the provider's guide is put ahead of the user's own guides. For any other kind, the
    // location is the playlist.
    if (list.kind == UserList::Kind::Provider) {
        const zavrek::ProviderAddresses panel =
            zavrek::providerAddresses(list.location, list.user, list.password);
        source.playlist = panel.playlist;
        if (!panel.guide.isEmpty())
            source.guides.prepend(panel.guide);
    } else {
        source.playlist = list.location;
    }
    return source;
}

void ListsBridge::prepare(srv::ServerOptions& options)
{
    // Cleared first, so a second call does not list everything twice.
    options.lists.clear();
    for (const UserList& list : m_controller->servedLists())
        options.lists.append(toSource(list));
    options.listCache = m_controller->cacheFolder();
    options.listRefreshMinutes = m_controller->refreshMinutes();
    // From the server's threads: the bridge lives until the server has stopped.
    options.listStatus = [this](const zavrek::ListStatus& status) {
        // The status is copied into a call queued to this object's thread, so statusChanged always
        // runs there.
        QMetaObject::invokeMethod(
            this, [this, status] { statusChanged(status); }, Qt::QueuedConnection);
    };
}

void ListsBridge::attach(srv::EmbeddedServer* server)
{
    // attach(nullptr) detaches: refresh and apply then stop sending to any server.
    m_server = server;
    if (!m_server)
        return;
    // Statuses the server already holds are replayed, so the controller and the menu catch up with
    // reads done before this call.
    for (const zavrek::ListStatus& status : m_server->listStatuses())
        statusChanged(status);
}

void ListsBridge::apply(const QList<UserList>& lists)
{
    // While a content server is configured, the lists are not served: apply does nothing, not even
    // logging.
    if (m_contentServerConfigured)
        return;
    QStringList names;
    for (const UserList& list : lists)
        if (list.enabled)
            names.append(list.name);
    log(QStringLiteral("lists shown: %1")
            .arg(names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))));
    if (!m_server)
        return;
    QList<zavrek::ListSource> sources;
    for (const UserList& list : lists)
        sources.append(toSource(list));
    // All lists are sent, disabled ones too; toSource carries each list's enabled flag.
    m_server->setLists(sources);
}

void ListsBridge::statusChanged(const zavrek::ListStatus& status)
{
    UserListState state;
    state.channels = status.channels;
    state.updated = status.updated;
    state.lastError = status.lastError;
    state.refreshing = status.refreshing;
    // Taken before setState, so an error is logged only when it differs from the last one. The
    // same error repeated on every read is logged once.
    const UserListState before = m_controller->state(status.id);
    m_controller->setState(status.id, state);
    if (!status.lastError.isEmpty() && status.lastError != before.lastError)
        log(QStringLiteral("list %1: %2").arg(status.id, status.lastError));
    if (m_window)
        m_window->reload();

    // While a read is still running, the count is not final, so nothing more happens.
    if (status.refreshing)
        return;
    // The menu shows a list once the server has a copy of it: the first in this run
    // (a list seen for the first time, or added just now), or one opened again.
    const bool firstCopy = status.channels >= 0 && !m_withCopy.contains(status.id);
    if (status.channels >= 0)
        m_withCopy.insert(status.id);
    if ((firstCopy || m_pendingShow.contains(status.id)) && status.channels >= 0) {
        m_pendingShow.removeAll(status.id);
        if (m_hooks.reloadMenu)
            m_hooks.reloadMenu();
    }
    // Plays only for the opened-addresses list, with an address pending and a read that began no
    // earlier than the open.
    if (status.id == OpenedAddresses::listId() && !m_pendingPlay.isEmpty() &&
        status.updated.isValid() && status.updated >= m_pendingSince)
        playOpened();
}

void ListsBridge::openWindow(QWidget* parent)
{
    // The window is made once and reused while it exists. WA_DeleteOnClose deletes it when it
    // closes.
    if (!m_window) {
        ListWindow::Options options;
        options.turkish = m_turkish;
        options.contentServerConfigured = m_contentServerConfigured;
        options.redact = [](const QString& text) { return zavrek::redactSecrets(text); };
        options.resumeEnabled = m_hooks.resumeEnabled;
        options.setResume = m_hooks.setResume;
        m_window = new ListWindow(*m_controller, std::move(options), parent);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        if (m_hooks.dressWindow)
            m_hooks.dressWindow(m_window);
    }
    // The secret-file notice is set from the keeper each time the window is opened.
    m_window->setSecretFallbackShown(m_secrets->usingFile());
    m_window->reload();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void ListsBridge::open(const QString& location)
{
    // Surrounding spaces are removed; a blank location does nothing.
    const QString where = location.trimmed();
    if (where.isEmpty())
        return;
    log(QStringLiteral("opening %1").arg(where));
    if (m_contentServerConfigured)
        log(QStringLiteral("a content server is configured: lists and opened addresses show "
                           "only without content-server="));
    // The probe answers later through the callback; where is captured by value for it.
    m_probe->probe(where, [this, where](OpenTarget::Kind kind) { opened(where, kind); });
}

void ListsBridge::opened(const QString& location, OpenTarget::Kind kind)
{
    switch (kind) {
    case OpenTarget::Kind::ChannelList: {
        for (const UserList& list : m_controller->lists()) {
            // The match is on the exact location text, so the same place written differently is
            // added as a new list.
            if (list.location == location) {
                // Already one of the lists: on, read again, and shown.
                m_controller->setEnabled(list.id, true);
                m_pendingShow.append(list.id);
                m_controller->refresh(list.id);
                return;
            }
        }
        UserList list;
        // The kind depends only on whether UserLists treats the location as an address.
        list.kind = UserLists::isAddress(location) ? UserList::Kind::Address : UserList::Kind::File;
        list.location = location;
        const QString id = m_controller->add(list);
        // Only a non-empty id is queued to be shown.
        if (!id.isEmpty())
            m_pendingShow.append(id);
        log(QStringLiteral("%1 is a channel list; it was added").arg(location));
        break;
    }
    case OpenTarget::Kind::SingleStream:
        m_pendingPlay = location;
        // Only a copy whose read begins from now on holds the address (a file's
        // copy carries the time its read began). A report of an earlier read
        // arriving late (the one at start, behind a big list on a busy machine)
        // would select a channel the server does not know yet, and the player
        // would show its error page and stay there.
        m_pendingSince = QDateTime::currentDateTimeUtc();
        log(QStringLiteral("%1 is a single stream; it plays from the opened addresses")
                .arg(location));
        m_controller->addOpened(location);
        break;
    case OpenTarget::Kind::Unusable:
        log(QStringLiteral("%1 is neither a channel list nor a stream").arg(location));
        break;
    }
}

void ListsBridge::playOpened()
{
    // The pending address is cleared before the select hook runs, so a later report of the same
    // list does not play it a second time.
    const QString id = zavrek::listChannelId(OpenedAddresses::listId(), QString(), m_pendingPlay);
    const QString name = OpenTarget::displayName(m_pendingPlay);
    m_pendingPlay.clear();
    if (m_hooks.select)
        m_hooks.select(zavrek::protocol::channelTitle(id, name));
}
