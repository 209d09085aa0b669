#pragma once

#include "http/request.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>

namespace zavrek::server::routes {

// Who may talk to the program's own server. Any local process can reach a loopback
// port, and the server's answers hold the user's channels and their addresses, so
// the program's server answers only those it handed a secret to: its web engine (a
// cookie the program puts into its profile), a native player over the socket (a
// header), an external player (a one-use address that turns into a session bound to
// one channel). With no key the gate is open: the standalone server answers all its
// clients.
class AccessGate final
{
public:
    static constexpr const char* cookieName = "zavrek-key";
    static constexpr const char* headerName = "X-Zavrek-Key";
    // The one-use token's query field, and the cookie of the session it turns into;
    // a session's token may also come as the query field `passField`.
    static constexpr const char* onceField = "once";
    static constexpr const char* sessionCookie = "zavrek-pass";
    static constexpr const char* passField = "pass";
    // A one-use token is taken within this time or never; a session ends when
    // its player has asked nothing for this long.
    static constexpr qint64 onceValidMs = 30'000;
    static constexpr qint64 sessionIdleMs = 60'000;
    // A taken token's request sent again within this time is the same player's.
    static constexpr qint64 onceResentMs = 2'000;
    // Tokens and sessions held at most; the oldest go first.
    static constexpr int maxPasses = 64;

    // Milliseconds from any fixed point; the steady clock unless a test gives one.
    using Clock = std::function<qint64()>;

    explicit AccessGate(QByteArray key, Clock clock = {});
    Q_DISABLE_COPY_MOVE(AccessGate)

    bool isLocked() const { return !m_key.isEmpty(); }
    const QByteArray& key() const { return m_key; }

    struct Verdict
    {
        bool admitted = false;
        // The channel of the one-use token this request took: the route answers
        // with that channel's stream and sends `setCookie` with it.
        QString onceChannel;
        QByteArray setCookie;
    };
    // `namesChannel(id)`: whether the request asks for something of channel `id`'s
    // stream (a session admits nothing else).
    Verdict admit(const http::Request& req,
                  const std::function<bool(const QString& channelId)>& namesChannel);

    // A token that admits one request for `channelId` within onceValidMs.
    QByteArray issueOnce(const QString& channelId);
    // A session's token for the server's own reads of `channelId` (a conversion
    // reading a file of the data folder through the server, maybe in more than one
    // request and by more than one helper): it admits that channel's requests until
    // none came for sessionIdleMs.
    QByteArray issueSession(const QString& channelId);

private:
    struct Pass
    {
        QString channel;
        qint64 until = 0;
        // Which came first, among passes that run out at once.
        quint64 serial = 0;
        // A one-use token's session, once taken.
        QByteArray session;
    };
    bool keyMatches(const QByteArray& given) const;
    void dropExpired(QHash<QByteArray, Pass>& passes, qint64 now);
    // Under the lock.
    QByteArray addSession(const QString& channelId, qint64 now);

    const QByteArray m_key;
    const QByteArray m_keyDigest;
    const Clock m_clock;
    QMutex m_mutex;
    QHash<QByteArray, Pass> m_once;
    QHash<QByteArray, Pass> m_sessions;
    quint64 m_serial = 0;
};

// A fresh secret: 32 random bytes as 64 hex digits (fit for a cookie, a header and an
// address).
QByteArray randomKey();

} // namespace zavrek::server::routes
