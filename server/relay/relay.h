#pragma once

#include "content/channel.h"

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <optional>

namespace zavrek::server {

// The server's relay: a channel's stream fetched by the server, with the
// channel's user agent and referrer, and for HLS the playlist rewritten so that
// everything it names comes through the relay too.
//
// No address it hands out holds a provider's address, and so none holds the
// password a provider's address may carry: the channel's own stream is named by
// the channel's id ("/relay?c=ID&s=SIG"), which the server looks up, and each
// address inside a relayed playlist becomes a handle ("/relay?c=ID&h=HANDLE"):
// the address sealed (AES-256-GCM) with a key only the server knows, bound to the
// channel. A handle needs no memory of the server's and holds across the
// instances behind one front web server that share a key file; a page can
// neither read one nor make one up. Signatures name their route as well, so an
// address of the relay never opens "/convert" or the other way round.
//
// Targets are http(s) only, and never loopback, private or link-local hosts
// unless the playlist names that very host for the channel.
class Relay
{
public:
    // An empty key: a random one of this process's own.
    explicit Relay(const QByteArray& key = {});

    // "<route>?c=<id>&s=<signature>": the channel's own stream through `route`
    // ("/relay" or "/convert").
    QString channelAddress(const QString& channelId,
                           const QString& route = QStringLiteral("/relay")) const;
    // Whether `signature` is this server's for the channel on that route.
    bool verify(const QString& route, const QString& channelId, const QString& signature) const;

    // "/relay?c=<id>&h=<handle>": an address a relayed playlist names.
    QString handleAddress(const QString& channelId, const QUrl& target) const;
    // What a handle stands for; nothing when it is not this server's for this channel.
    std::optional<QUrl> openHandle(const QString& channelId, const QString& handle) const;

    // Whether the relay may connect to `target` for `channel` (resolves the host),
    // and where: the checked address of a looked-up host, which the fetch must
    // use itself, since a second lookup may answer otherwise (a host that turns
    // private between the check and the connection). A null address: connect by
    // the target's own host (a literal address, or the host the playlist names).
    static std::optional<QHostAddress> allowedAddress(const Channel& channel, const QUrl& target);
    // Whether an address is one the relay never reaches for a host the channel's
    // playlist does not name: loopback (any of 127.0.0.0/8), private, link-local...
    static bool isPrivate(QHostAddress address);
    // A request for `target` that connects to `address` (when not null) while
    // naming the target's host to the peer: Host header, TLS server name and
    // certificate check.
    static QNetworkRequest request(const QUrl& target, const QHostAddress& address);

    // A media playlist or master playlist with every address (segment lines and
    // URI="..." attributes) resolved against `base` and turned into handles of
    // `channelId`.
    QString rewritePlaylist(const QString& text, const QUrl& base, const QString& channelId) const;

private:
    QByteArray signature(const QString& route, const QString& channelId) const;
    QByteArray m_key;
    QByteArray m_sealKey;
};

} // namespace zavrek::server
