/*
 * Carries out one guarded GET. The constructor sends at once; send() checks the current address
 * with Relay::allowedAddress and issues a request pinned to that address. onHeaders() then either
 * follows a redirect by calling send() again or settles the outcome as Answered. Redirects are
 * handled here rather than by Qt, so every hop passes the same check. fail() settles Refused or
 * Failed and emits answered() and finished() together. The wait methods run a local event loop so
 * a blocking caller can use the asynchronous reply.
 */
#include "relay/guardedfetch.h"

#include "relay/relay.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace zavrek::server {

namespace {

// A reply that moves no data for this long is aborted and ends in onFinished.
constexpr int transferTimeoutMs = 15000;

} // namespace

GuardedFetch::GuardedFetch(QNetworkAccessManager& network, Channel channel, const QUrl& target,
                           const QByteArray& range, QObject* parent)
    : QObject(parent), m_network(network), m_channel(std::move(channel)), m_url(target),
      m_range(range)
{
    send();
}

GuardedFetch::~GuardedFetch()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

bool GuardedFetch::isFinished() const
{
    // True for every outcome except Answered, and for an answered fetch whose reply is gone or
    // complete.
    return m_outcome != Outcome::Answered || !m_reply || m_reply->isFinished();
}

void GuardedFetch::fail(Outcome outcome, const QString& why)
{
    m_outcome = outcome;
    m_error = why;
    emit answered();
    emit finished();
}

void GuardedFetch::send()
{
    // m_hops counts followed redirects, so the sixth Location fails instead of being requested.
    if (m_hops > maxRedirects)
        return fail(Outcome::Failed, QStringLiteral("too many redirects"));
    const auto address = Relay::allowedAddress(m_channel, m_url);
    if (!address)
        return fail(Outcome::Refused, QStringLiteral("refused %1").arg(m_url.host().left(100)));
    QNetworkRequest request = Relay::request(m_url, *address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMs);
    if (!m_channel.userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, m_channel.userAgent);
    if (!m_channel.referrer.isEmpty())
        request.setRawHeader("Referer", m_channel.referrer.toUtf8());
    if (!m_range.isEmpty())
        request.setRawHeader("Range", m_range);
    m_reply = m_network.get(request);
    connect(m_reply.data(), &QNetworkReply::metaDataChanged, this, &GuardedFetch::onHeaders);
    connect(m_reply.data(), &QNetworkReply::finished, this, &GuardedFetch::onFinished);
    // Body bytes are passed on only after the final answer, so a redirect's body never reaches a
    // reader.
    connect(m_reply.data(), &QNetworkReply::readyRead, this, [this] {
        if (m_outcome == Outcome::Answered)
            emit readyRead();
    });
}

void GuardedFetch::onHeaders()
{
    if (m_outcome != Outcome::Waiting || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // metaDataChanged may come before a status is known; nothing is settled then, and a later call
    // decides.
    if (!status.isValid())
        return;
    m_status = status.toInt();
    if (m_status >= 300 && m_status < 400 && m_reply->hasRawHeader("Location")) {
        // Each hop is checked like the first address.
        m_url = m_url.resolved(QUrl::fromEncoded(m_reply->rawHeader("Location")));
        m_status = 0;
        ++m_hops;
        QNetworkReply* old = m_reply.data();
        m_reply.clear();
        old->disconnect(this);
        old->abort();
        old->deleteLater();
        send();
        return;
    }
    m_outcome = Outcome::Answered;
    emit answered();
}

void GuardedFetch::onFinished()
{
    // The status is checked once more in case no header signal settled it. A reply that still ends
    // Waiting is reported by host and Qt's error number.
    onHeaders();
    if (m_outcome == Outcome::Waiting) {
        // Not the reply's own text: it quotes the whole address.
        return fail(Outcome::Failed, QStringLiteral("no answer from %1 (network error %2)")
                                         .arg(m_url.host().left(100))
                                         .arg(int(m_reply ? m_reply->error() : 0)));
    }
    // Refused and Failed already emitted finished() in fail(), so only an answered fetch emits it
    // here.
    if (m_outcome == Outcome::Answered)
        emit finished();
}

bool GuardedFetch::waitForAnswer(int ms)
{
    if (m_outcome == Outcome::Waiting) {
        QEventLoop loop;
        connect(this, &GuardedFetch::answered, &loop, &QEventLoop::quit);
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_outcome != Outcome::Waiting;
}

bool GuardedFetch::waitForBytes(int ms)
{
    if (isFinished() || m_reply->bytesAvailable() > 0)
        return true;
    QEventLoop loop;
    connect(m_reply.data(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(m_reply.data(), &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return m_reply->isFinished() || m_reply->bytesAvailable() > 0;
}

} // namespace zavrek::server
