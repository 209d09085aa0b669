/*
 * Carries out one download. start() checks the address and arms the overall deadline, and send()
 * issues each GET, both the first one and every followed redirect. The reply's metaDataChanged,
 * readyRead and finished signals drive onMetaData, onReadyRead and onFinished. One single-shot
 * timer is re-armed as the transfer moves from waiting for the head to waiting between pieces; a
 * second bounds the whole fetch. Failures go through fail() and success through finish(), and
 * m_finished ensures done is called once. A guide's body goes to a QSaveFile watched by GuideEnd,
 * while a list's body is collected in memory.
 */
#include "weblists/fetch.h"

#include "weblists/answerkind.h"
#include "weblists/guideend.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>

namespace zavrek::server {

namespace {

QString megabytes(qint64 bytes)
{
    // Gives MiB with one decimal unless the size is whole: 64 MiB gives '64', and 1572864 bytes
    // gives '1.5'.
    return QString::number(double(bytes) / (1024 * 1024), 'f', bytes % (1024 * 1024) ? 1 : 0);
}

QString statusProblem(int status)
{
    // Maps a failing status to a message: 401 and 403 mean bad credentials, 404 and 410 mean a
    // missing address, 500 and above mean a server failure, and anything else, such as 400 or 429,
    // is a refusal.
    if (status == 401 || status == 403)
        return QStringLiteral("kullanıcı adı veya şifre yanlış (HTTP %1) / "
                              "the user name or password is wrong (HTTP %1)")
            .arg(status);
    if (status == 404 || status == 410)
        return QStringLiteral("adres sunucuda yok (HTTP %1) / the address is not on the server "
                              "(HTTP %1)")
            .arg(status);
    if (status >= 500)
        return QStringLiteral("sunucu bir hata verdi (HTTP %1) / the server failed (HTTP %1)")
            .arg(status);
    return QStringLiteral("sunucu isteği geri çevirdi (HTTP %1) / the server refused the request "
                          "(HTTP %1)")
        .arg(status);
}

} // namespace

Fetch::Fetch(QNetworkAccessManager* network, Request request,
             std::function<void(const Result&)> done, QObject* parent)
    : QObject(parent), m_network(network), m_request(std::move(request)), m_done(std::move(done)),
      m_timer(new QTimer(this)), m_deadline(new QTimer(this))
{
    // The deadline is armed once in start() and never re-armed by send(), so it bounds redirects
    // and slow trickles alike.
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("indirme %1 dakikada bitmedi / the download did not finish within "
                            "%1 minutes")
                 .arg(m_request.limits.totalTimeoutMs / 60000.0));
    });
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // One timer serves both waits. A status of 0 means no head came, so the connect time-out
        // was running; after the head it runs with readTimeoutMs.
        fail(m_status == 0
                 ? QStringLiteral("sunucu %1 saniyede yanıt vermedi / the server did not answer "
                                  "within %1 seconds")
                       .arg(m_request.limits.connectTimeoutMs / 1000.0)
                 : QStringLiteral("sunucu yanıtın ortasında %1 saniye sustu / the server stopped "
                                  "sending for %1 seconds")
                       .arg(m_request.limits.readTimeoutMs / 1000.0));
    });
}

Fetch::~Fetch()
{
    // A Fetch destroyed before it ends therefore aborts its reply and discards any half-written
    // copy without calling done.
    cancel();
}

QByteArray Fetch::userAgent()
{
    return QByteArrayLiteral("Zavrek/" ZAVREK_SERVER_VERSION
                             " (Zavrek Media Center; channel list reader)");
}

void Fetch::start()
{
    const QString scheme = m_request.url.scheme().toLower();
    if (!m_request.url.isValid() || m_request.url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // The report is queued on a zero timer, so done is never called from inside start().
        QTimer::singleShot(0, this, [this] {
            fail(QStringLiteral("adres bir http veya https adresi değil / the address is not an "
                                "http or https address"));
        });
        return;
    }
    // Addresses are stored without their fragment, so a redirect back to the first address counts
    // as a circle.
    m_visited.insert(m_request.url.adjusted(QUrl::RemoveFragment));
    m_deadline->start(m_request.limits.totalTimeoutMs);
    send(m_request.url);
}

void Fetch::cancel()
{
    // Setting the flag first makes later handlers return early. The reply is disconnected before
    // abort() so that onFinished never sees it, and cancelWriting() leaves the existing file at
    // saveTo untouched.
    m_finished = true;
    m_timer->stop();
    m_deadline->stop();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    if (m_file)
        m_file->cancelWriting();
    m_file.reset();
}

void Fetch::send(const QUrl& url)
{
    QNetworkRequest request(url);
    // Redirects are followed by hand, so that onFinished can check each target before sending it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    // Content-Encoding is undone by Qt; the size limit counts what comes out, so
    // its own guard against packed answers is not needed.
    request.setDecompressedSafetyCheckThreshold(-1);
    // These validators make the request conditional; a 304 then ends the fetch as NotModified
    // without a body.
    if (!m_request.etag.isEmpty())
        request.setRawHeader("If-None-Match", m_request.etag);
    if (!m_request.lastModified.isEmpty())
        request.setRawHeader("If-Modified-Since", m_request.lastModified);
    // send() also runs for each redirect, so the previous response's status, counts, head and
    // guide watcher must not carry over.
    m_status = 0;
    m_received = 0;
    m_head.clear();
    m_body.clear();
    m_guideEnd.reset();
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &Fetch::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &Fetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &Fetch::onFinished);
    m_timer->start(m_request.limits.connectTimeoutMs);
}

void Fetch::onMetaData()
{
    // A status of 0 means none is known yet, so the connect time-out keeps running.
    m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_status == 0)
        return;
    m_timer->start(m_request.limits.readTimeoutMs);
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // Said before a byte is read: a declared length over the limit never arrives.
    if (m_status / 100 == 2 && length > m_request.limits.maxBytes &&
        m_reply->rawHeader("Content-Encoding").isEmpty())
        fail(QStringLiteral("yanıt %1 MB, sınır %2 MB / the answer is %1 MB, more than the "
                            "%2 MB allowed")
                 .arg(megabytes(length), megabytes(m_request.limits.maxBytes)));
}

void Fetch::onReadyRead()
{
    // onFinished calls this to drain the last bytes, so it must return quietly after a failure or
    // once the reply is gone.
    if (m_finished || !m_reply)
        return;
    // A piece can arrive before the status was read. Reading it here makes the 2xx test and the
    // read time-out right, and onMetaData may itself fail, hence the second check.
    if (m_status == 0)
        onMetaData();
    if (m_finished)
        return;
    m_timer->start(m_request.limits.readTimeoutMs);
    const QByteArray piece = m_reply->readAll();
    // Bodies of redirects and errors are not kept.
    if (m_status / 100 != 2)
        return;
    m_received += piece.size();
    // The comparison is strict, so an answer of exactly maxBytes passes.
    if (m_received > m_request.limits.maxBytes) {
        fail(QStringLiteral("yanıt %1 MB sınırını aşıyor / the answer is larger than the %1 MB "
                            "allowed")
                 .arg(megabytes(m_request.limits.maxBytes)));
        return;
    }
    // Only the first 4096 bytes are kept, the same amount classifyAnswer inspects.
    if (m_head.size() < 4096)
        m_head += piece.left(4096 - m_head.size());
    if (m_request.saveTo.isEmpty()) {
        m_body += piece;
        return;
    }
    // The watcher and the file are made on the first 2xx piece, so redirects and error answers
    // never create a file.
    if (!m_guideEnd)
        m_guideEnd = std::make_unique<GuideEnd>(m_request.maxGuideText);
    m_guideEnd->add(piece);
    if (!m_file) {
        m_file = std::make_unique<QSaveFile>(m_request.saveTo);
        if (!m_file->open(QIODevice::WriteOnly)) {
            fail(QStringLiteral("kopya yazılamıyor / cannot write the copy: %1")
                     .arg(m_file->errorString()));
            return;
        }
    }
    if (m_file->write(piece) != piece.size())
        fail(QStringLiteral("kopya yazılamıyor / cannot write the copy: %1")
                 .arg(m_file->errorString()));
}

void Fetch::onFinished()
{
    if (m_finished || !m_reply)
        return;
    // Drains any unread bytes; a size or write failure there has already reported.
    onReadyRead();
    if (m_finished)
        return;
    // The reply leaves m_reply before anything can fail, so cancel() inside fail() does not abort
    // it. deleteLater keeps it readable for the rest of this method.
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    reply->deleteLater();
    m_timer->stop();
    // Read again, since onMetaData may never have seen a status. Here 0 means no HTTP answer came
    // at all, and Qt's error text is reported.
    m_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_status == 0) {
        fail(QStringLiteral("sunucuya ulaşılamadı / could not reach the server: %1")
                 .arg(reply->errorString()));
        return;
    }
    if (m_status == 304) {
        Result r;
        r.outcome = Outcome::NotModified;
        finish(std::move(r));
        return;
    }
    // A target is resolved against the reply's URL and must be http(s) with a host and not yet
    // visited. RedirectRule must allow it from the first requested URL, and it must stay within
    // maxRedirects: with 5, the sixth redirect fails.
    if (m_status == 301 || m_status == 302 || m_status == 303 || m_status == 307 ||
        m_status == 308) {
        const QUrl target =
            reply->url().resolved(QUrl(QString::fromLatin1(reply->rawHeader("Location"))));
        const QString scheme = target.scheme().toLower();
        if (!target.isValid() || target.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            fail(QStringLiteral("sunucu geçersiz bir adrese yönlendirdi / the server redirected "
                                "to an address that is not http(s)"));
            return;
        }
        if (m_visited.contains(target.adjusted(QUrl::RemoveFragment))) {
            fail(QStringLiteral("sunucu bir yönlendirme döngüsüne girdi / the server redirects "
                                "in a circle"));
            return;
        }
        if (!RedirectRule::allows(m_request.url, target, m_request.resolve)) {
            fail(QStringLiteral("sunucu bu bilgisayardaki veya yerel ağdaki bir adrese "
                                "yönlendirdi / the server redirected to an address on this "
                                "computer or the local network"));
            return;
        }
        if (m_redirects >= m_request.limits.maxRedirects) {
            fail(QStringLiteral("%1 yönlendirmeden fazlası / more than %1 redirects")
                     .arg(m_request.limits.maxRedirects));
            return;
        }
        ++m_redirects;
        m_visited.insert(target.adjusted(QUrl::RemoveFragment));
        // The same conditional headers go with the new request; send() re-arms only the connect
        // timer.
        send(target);
        return;
    }
    if (m_status / 100 != 2) {
        fail(statusProblem(m_status));
        return;
    }
    // A 2xx status together with a reply error means the body did not arrive whole, so it is not
    // classified.
    if (reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("yanıt yarıda kesildi / the answer broke off: %1")
                 .arg(reply->errorString()));
        return;
    }
    // An answer with no bytes leaves m_head empty and is classified Empty, so it fails here.
    const QString problem = answerProblem(classifyAnswer(m_head), m_request.guide);
    if (!problem.isEmpty()) {
        fail(problem);
        return;
    }
    Result r;
    r.outcome = Outcome::Fetched;
    r.etag = reply->rawHeader("ETag");
    r.lastModified = reply->rawHeader("Last-Modified");
    // A guide's size and closing tag are checked before commit(), so a bad download leaves the
    // previous copy in place. After commit, the file is limited to its owner.
    if (!m_request.saveTo.isEmpty()) {
        if (m_request.guide && m_guideEnd && m_guideEnd->tooLarge()) {
            fail(QStringLiteral("rehber açılınca %1 MB sınırını aşıyor / unpacked, the guide is "
                                "larger than the %1 MB allowed")
                     .arg(megabytes(m_request.maxGuideText)));
            return;
        }
        if (m_request.guide && (!m_guideEnd || !m_guideEnd->complete())) {
            fail(QStringLiteral("rehber yarım geldi / the guide arrived cut short"));
            return;
        }
        if (!m_file || !m_file->commit()) {
            fail(QStringLiteral("kopya yazılamıyor / cannot write the copy: %1")
                     .arg(m_file ? m_file->errorString() : QString()));
            return;
        }
        m_file.reset();
        QFile::setPermissions(m_request.saveTo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // For a saved guide m_body is empty.
    r.body = std::move(m_body);
    finish(std::move(r));
}

void Fetch::fail(const QString& error)
{
    // The first failure wins; later calls find m_finished set.
    if (m_finished)
        return;
    Result r;
    r.outcome = Outcome::Failed;
    r.error = error;
    // cancel() sets m_finished to stop the transfer. It is cleared again so that finish() does not
    // skip the report.
    cancel();
    m_finished = false;
    finish(std::move(r));
}

void Fetch::finish(Result result)
{
    if (m_finished)
        return;
    // The flag is set and the timers stopped before done runs, so any later signal, timer or
    // fail() finds nothing left to report.
    m_finished = true;
    m_timer->stop();
    m_deadline->stop();
    if (m_done)
        m_done(result);
}

} // namespace zavrek::server
