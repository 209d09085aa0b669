#pragma once

#include "content/channel.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QNetworkReply>

class QNetworkAccessManager;

namespace zavrek::server {

// One GET of the server's for a channel, as the relay makes it: the first address
// and every redirect pass the relay's address rule (Relay::allowedAddress), each
// connection goes to the address that was checked, and a chain of redirects ends
// after a few hops. The channel's user agent and referrer go with it.
//
// It runs on the event loop of the thread that made it; answered() comes once,
// when the final answer's headers are in or the fetch was refused or failed.
class GuardedFetch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuardedFetch)

public:
    enum class Outcome
    {
        Waiting,
        Answered,
        // The address rule refused an address on the way: nothing was sent there.
        Refused,
        // No answer (the host, the network, too many redirects).
        Failed,
    };
    static constexpr int maxRedirects = 5;

    GuardedFetch(QNetworkAccessManager& network, Channel channel, const QUrl& target,
                 const QByteArray& range = {}, QObject* parent = nullptr);
    ~GuardedFetch() override;

    Outcome outcome() const { return m_outcome; }
    // The final answer's HTTP status; 0 without one.
    int status() const { return m_status; }
    // The final address, after redirects.
    const QUrl& url() const { return m_url; }
    // The answer being read, once answered.
    QNetworkReply* reply() const { return m_reply.data(); }
    bool isFinished() const;
    // Why it was refused or failed, naming the host alone (a provider's address
    // may hold a password).
    const QString& error() const { return m_error; }

    // Waits on this thread's own event loop: for the answer's headers, or for
    // more of its body. False when nothing came in time.
    bool waitForAnswer(int ms);
    bool waitForBytes(int ms);

signals:
    void answered();
    void readyRead();
    void finished();

private:
    void send();
    void onHeaders();
    void onFinished();
    void fail(Outcome outcome, const QString& why);

    QNetworkAccessManager& m_network;
    Channel m_channel;
    QUrl m_url;
    QByteArray m_range;
    // Owned by the network manager, which may go first.
    QPointer<QNetworkReply> m_reply;
    Outcome m_outcome = Outcome::Waiting;
    int m_status = 0;
    int m_hops = 0;
    QString m_error;
};

} // namespace zavrek::server
