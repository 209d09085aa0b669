/*
 * Decides whether a request to the server gets through, and issues the secrets that let it. A
 * request is admitted by the key (cookie or header), then by a one-use token, then by a session.
 * Tokens and sessions live in m_once and m_sessions, keyed by SHA-256 digests of their secrets and
 * guarded by m_mutex, and they expire by the injected clock. A taken token turns into a session,
 * and the route sends back its cookie.
 */
#include "routes/accessgate.h"

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <tuple>

namespace zavrek::server::routes {

namespace {

QByteArray digestOf(const QByteArray& value)
{
    return QCryptographicHash::hash(value, QCryptographicHash::Sha256);
}

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

QByteArray randomKey()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    // Eight 32-bit words from the system generator make 32 bytes, which hex-encode to 64
    // characters.
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

AccessGate::AccessGate(QByteArray key, Clock clock)
    : m_key(std::move(key)), m_keyDigest(digestOf(m_key)),
      m_clock(clock ? std::move(clock) : Clock(steadyMs))
{
}

// An empty value never matches, so a missing cookie or header cannot pass.
bool AccessGate::keyMatches(const QByteArray& given) const
{
    // Digests are compared, so the time the comparison takes says nothing of the key.
    return !given.isEmpty() && digestOf(given) == m_keyDigest;
}

void AccessGate::dropExpired(QHash<QByteArray, Pass>& passes, qint64 now)
{
    passes.removeIf([now](const auto& entry) { return entry.value().until <= now; });
    // Leaves at most maxPasses − 1 entries, so the insert that follows keeps the table at 64.
    // Among 64 live entries, the one ending soonest goes, and the smaller serial goes on a tie.
    while (passes.size() >= maxPasses) {
        const auto oldest =
            std::min_element(passes.begin(), passes.end(), [](const Pass& a, const Pass& b) {
                return std::tie(a.until, a.serial) < std::tie(b.until, b.serial);
            });
        passes.erase(oldest);
    }
}

AccessGate::Verdict AccessGate::admit(const http::Request& req,
                                      const std::function<bool(const QString&)>& namesChannel)
{
    if (!isLocked())
        return {true, {}, {}};
    if (keyMatches(req.cookie(cookieName).toLatin1()) || keyMatches(req.header(headerName)))
        return {true, {}, {}};

    const qint64 now = m_clock();
    QMutexLocker lock(&m_mutex);
    const QByteArray once = req.param(onceField).toLatin1();
    // The token is looked up by its digest. An expired token, or one for another channel, falls
    // through to the session check.
    const auto taken = once.isEmpty() ? m_once.end() : m_once.find(digestOf(once));
    if (taken != m_once.end() && taken->until > now && namesChannel(taken->channel)) {
        // Taken: the address admits nobody after this request's player, but for
        // that same request sent again at once (a client resends a request whose
        // connection broke before the answer): it gets the same session.
        if (taken->session.isEmpty()) {
            // On the first take a session is made and the token's life is cut to onceResentMs. A
            // resend within 2 s gets the same cookie, and after that the token admits nothing.
            taken->session = addSession(taken->channel, now);
            taken->until = now + onceResentMs;
        }
        return {true, taken->channel,
                QByteArray(sessionCookie) + '=' + taken->session +
                    "; Path=/; HttpOnly; SameSite=Strict"};
    }
    // A player that opens its address again (to reconnect) has its session by now.
    QByteArray session = req.cookie(sessionCookie).toLatin1();
    if (session.isEmpty())
        session = req.param(passField).toLatin1();
    if (session.isEmpty())
        return {};
    const auto held = m_sessions.find(digestOf(session));
    if (held == m_sessions.end() || held->until <= now || !namesChannel(held->channel))
        return {};
    // Each admitted request pushes the session's end 60 s ahead, so the session lasts while its
    // player keeps asking.
    held->until = now + sessionIdleMs;
    return {true, {}, {}};
}

QByteArray AccessGate::addSession(const QString& channelId, qint64 now)
{
    const QByteArray session = randomKey();
    dropExpired(m_sessions, now);
    m_sessions.insert(digestOf(session), {channelId, now + sessionIdleMs, ++m_serial, {}});
    return session;
}

QByteArray AccessGate::issueSession(const QString& channelId)
{
    const qint64 now = m_clock();
    QMutexLocker lock(&m_mutex);
    return addSession(channelId, now);
}

QByteArray AccessGate::issueOnce(const QString& channelId)
{
    const QByteArray token = randomKey();
    const qint64 now = m_clock();
    QMutexLocker lock(&m_mutex);
    dropExpired(m_once, now);
    m_once.insert(digestOf(token), {channelId, now + onceValidMs, ++m_serial, {}});
    return token;
}

} // namespace zavrek::server::routes
