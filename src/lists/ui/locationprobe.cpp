#include "lists/ui/locationprobe.h"

#include <QFile>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LocationProbe::LocationProbe(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)),
      m_files(std::make_unique<QThreadPool>())
{
    // One file at a time: what was opened together is answered in its order.
    m_files->setMaxThreadCount(1);
}

LocationProbe::~LocationProbe() = default;

OpenTarget::Kind LocationProbe::probeFile(const QString& path)
{
    // Only a regular file is looked into: opening a FIFO waits for a writer and
    // reading a device may never end. The type is checked on what was opened, so
    // nothing can be put in the file's place in between.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return OpenTarget::Kind::Unusable;
    struct stat info = {};
    QByteArray head;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        head.resize(headBytes());
        qsizetype got = 0;
        while (got < head.size()) {
            const ssize_t n = ::read(fd, head.data() + got, size_t(head.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        head.truncate(got);
    }
    const bool regular = S_ISREG(info.st_mode);
    ::close(fd);
    // Anything else, or a file that cannot be read, is nothing to open.
    return regular ? OpenTarget::classify(head, QString(), path) : OpenTarget::Kind::Unusable;
}

void LocationProbe::probe(const QString& location, std::function<void(OpenTarget::Kind)> done)
{
    const QUrl url(location);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        // A file may sit on a slow or hung network share: read apart from this
        // thread (the window's), the answer comes back here.
        auto* watcher = new QFutureWatcher<OpenTarget::Kind>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [watcher, done] {
            watcher->deleteLater();
            done(watcher->future().resultCount() > 0 ? watcher->result()
                                                     : OpenTarget::Kind::Unusable);
        });
        auto promise = std::make_shared<QPromise<OpenTarget::Kind>>();
        watcher->setFuture(promise->future());
        promise->start();
        m_files->start([promise, location] {
            promise->addResult(probeFile(location));
            promise->finish();
        });
        return;
    }

    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(10000);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("ZavrekMediaCenter/%1").arg(QStringLiteral(ZAVREK_VERSION)));
    QNetworkReply* reply = m_network->get(request);
    struct State
    {
        QByteArray head;
        bool answered = false;
    };
    auto state = std::make_shared<State>();
    auto finish = [reply, state, location, done] {
        if (state->answered)
            return;
        state->answered = true;
        const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        OpenTarget::Kind kind = OpenTarget::classify(state->head, type, location);
        // An error page tells nothing about what the address is when it works; its
        // name still may.
        if (status >= 400)
            kind = OpenTarget::classify(QByteArray(), QString(), location);
        reply->abort();
        reply->deleteLater();
        done(kind);
    };
    connect(reply, &QNetworkReply::readyRead, this, [reply, state, finish] {
        state->head += reply->read(headBytes() - state->head.size());
        if (state->head.size() >= headBytes())
            finish();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, state, finish] {
        if (!state->answered)
            state->head += reply->read(headBytes() - state->head.size());
        finish();
    });
}
