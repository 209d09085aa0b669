#pragma once

#include "weblists/redirectrule.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class QTimer;

namespace zavrek::server {

class GuideEnd;

// How careful a fetch is.
struct FetchLimits
{
    // Until the answer's head arrives.
    int connectTimeoutMs = 20000;
    // Between two pieces of the answer.
    int readTimeoutMs = 60000;
    // For the whole fetch, redirects included: a server that sends a byte now
    // and then never lets the idle time-out end it.
    int totalTimeoutMs = 30 * 60000;
    // Of the answer as it arrives (after Content-Encoding is undone). An endless
    // answer stops here too.
    qint64 maxBytes = 64LL * 1024 * 1024;
    int maxRedirects = 5;
};

// One list or guide download, as a careful client makes it: a conditional request
// (If-None-Match / If-Modified-Since from the last good copy), gzip, redirects
// followed by hand (at most maxRedirects, http(s) only, never in a circle, never
// from the web into this machine or a private network), time-outs for the answer's
// start, between its pieces and for the whole, a size limit, and the answer
// checked for being what was asked for.
// Lives on the thread of its network access manager; reports once through `done`.
class Fetch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Fetch)

public:
    enum class Outcome
    {
        Fetched,
        NotModified,
        Failed,
    };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        // Plain words, Turkish and English, for the list window and the log.
        QString error;
        // A list's answer; a guide's went into its file.
        QByteArray body;
        QByteArray etag;
        QByteArray lastModified;
    };

    struct Request
    {
        QUrl url;
        bool guide = false;
        // Guides go straight to this file (they can be large), committed only
        // when the whole answer came and looks like a guide. Lists come in memory.
        QString saveTo;
        QByteArray etag;
        QByteArray lastModified;
        FetchLimits limits;
        // The most text a guide may inflate to; its end is looked for up to here.
        qint64 maxGuideText = 0;
        // Where redirects may lead; the system's resolver decides by default.
        RedirectRule::Resolve resolve = &RedirectRule::resolve;
    };

    Fetch(QNetworkAccessManager* network, Request request, std::function<void(const Result&)> done,
          QObject* parent = nullptr);
    ~Fetch() override;

    void start();
    // Ends the transfer without a report.
    void cancel();

    static QByteArray userAgent();

private:
    void send(const QUrl& url);
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void fail(const QString& error);
    void finish(Result result);

    QNetworkAccessManager* m_network;
    Request m_request;
    std::function<void(const Result&)> m_done;
    QNetworkReply* m_reply = nullptr;
    QTimer* m_timer;
    QTimer* m_deadline;
    QSet<QUrl> m_visited;
    int m_redirects = 0;
    int m_status = 0;
    qint64 m_received = 0;
    QByteArray m_head;
    QByteArray m_body;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<GuideEnd> m_guideEnd;
    bool m_finished = false;
};

} // namespace zavrek::server
