#pragma once

#include "weblists/fetch.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <functional>

class QNetworkAccessManager;

namespace zavrek::server {

class ListCache;

// The kept copies of guides on the web: fetched when due (guides change once a
// day), kept as files in the list cache since they can be large, and forgotten
// with the last list that names them. Lives on the lists' thread; only
// copyFor() may be called from any thread.
class GuideCopies final
{
public:
    using Log = std::function<void(const QString&)>;

    struct Options
    {
        int refreshMinutes = 24 * 60;
        FetchLimits limits;
        qint64 maxBytes = 0;
        Log log;
        // A copy came or changed: the guide files are worth handing on again.
        std::function<void()> changed;
    };

    GuideCopies(const ListCache& cache, Options options);
    ~GuideCopies();
    GuideCopies(const GuideCopies&) = delete;
    GuideCopies& operator=(const GuideCopies&) = delete;

    // Where fetches run; before the first fetch.
    void setNetwork(QNetworkAccessManager* network, QObject* context);

    // Fetches the guide when it is due (or now with `force`).
    void fetch(const QString& address, bool force);
    // The file of the copy; empty while there is none.
    QString path(const QString& address);
    // Copies of guides neither in `used` nor asked for by copyFor() go, files too.
    void forgetAllBut(QSet<QString> used);
    // The guides copyFor() asked for, when due.
    void fetchAsked();
    // Ends every fetch, without reports.
    void stop();

    // Any thread: the copy of a guide for a server without user lists, empty
    // until there is one; `ask` true the first time, when the caller is to call
    // ask() on the lists' thread.
    QString copyFor(const QString& address, bool* ask);
    void ask(const QString& address);

private:
    struct Copy
    {
        QString path; // empty until there is one
        QDateTime fetched;
        QByteArray etag, lastModified;
        qint64 lastTryMs = -1;
        Fetch* fetch = nullptr;
    };

    void read(const QString& address);
    void fetched(const QString& address, const Fetch::Result& r);
    void publish(const QString& address, const QString& path);

    const ListCache& m_cache;
    Options m_options;
    QNetworkAccessManager* m_network = nullptr;
    QObject* m_context = nullptr;
    QHash<QString, Copy> m_copies;
    QSet<QString> m_asked;
    // For any thread.
    QMutex m_mutex;
    QHash<QString, QString> m_published;
    QSet<QString> m_askedAnyThread;
};

} // namespace zavrek::server
