#pragma once

#include "content/channel.h"

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <optional>

namespace zavrek::server {

// The server's relay for channels the page cannot fetch itself: one that needs a
// user agent or referrer of its own (#EXTVLCOPT). The relay fetches with them
// and, for HLS, rewrites the playlist's addresses to go through the relay too.
//
// It opens only addresses the server itself handed out: every relay address
// carries a signature over the channel id and the target, made with a key that
// only the server knows (made anew at each start, or shared by the instances
// behind one front web server through a key file), so a page cannot make one up. Targets are
// http(s) only, and never loopback, private or link-local hosts unless the playlist names that very
// host for the channel.
class Relay
{
public:
    // An empty key: a random one of this process's own.
    explicit Relay(const QByteArray& key = {});

    // "/relay?c=<id>&u=<target>&s=<signature>"; another path gives an address of
    // the same authority for another route ("/convert").
    QString address(const QString& channelId, const QUrl& target,
                    const QString& path = QStringLiteral("/relay")) const;
    bool verify(const QString& channelId, const QString& target, const QString& signature) const;

    // Whether the relay may connect to `target` for `channel` (resolves the host),
    // and where: the checked address of a looked-up host, which the fetch must
    // use itself, since a second lookup may answer otherwise (a host that turns
    // private between the check and the connection). A null address: connect by
    // the target's own host (a literal address, or the host the playlist names).
    static std::optional<QHostAddress> allowedAddress(const Channel& channel, const QUrl& target);
    // A request for `target` that connects to `address` (when not null) while
    // naming the target's host to the peer: Host header, TLS server name and
    // certificate check.
    static QNetworkRequest request(const QUrl& target, const QHostAddress& address);

    // A media playlist or master playlist with every address (segment lines and
    // URI="..." attributes) resolved against `base` and turned into relay
    // addresses for `channelId`.
    QString rewritePlaylist(const QString& text, const QUrl& base, const QString& channelId) const;

private:
    QByteArray signature(const QString& channelId, const QString& target) const;
    QByteArray m_key;
};

} // namespace zavrek::server
