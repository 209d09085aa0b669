#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class BrowserPane;

// A media player installed on the desktop (mpv, VLC or Celluloid) that plays a
// stream this program's engine cannot: the player page offers it when this
// computer cannot convert the stream fast enough.
class ExternalPlayer
{
public:
    struct Request
    {
        QString url;
        QString userAgent;
        QString referrer;
        friend bool operator==(const Request&, const Request&) = default;
    };

    virtual ~ExternalPlayer() = default;
    // Starts the first installed player on the stream; false when none is
    // installed or it could not be started.
    virtual bool open(const Request& request) = 0;

    // The players tried, in this order.
    static const QStringList& players();
    // What the page's report says, when it is a stream an outside player may be
    // given: an http or https address with a host; the user agent and referrer
    // without line breaks or other control characters.
    static std::optional<Request> fromReport(const QString& json);
    // The arguments for `player` (one of players()). The address comes after "--":
    // whatever it holds, no player reads it as an option of its own.
    static QStringList arguments(const QString& player, const Request& request);
};

// Carries the player page's requests for an outside player to the desktop's
// player: the media-control script reports them ("x" and the request as JSON)
// when the page asks, and only the stream's address, user agent and referrer
// come from the page, never the program to run.
class ExternalPlayerRequests final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExternalPlayerRequests)

public:
    ExternalPlayerRequests(BrowserPane* player, ExternalPlayer& external,
                           QObject* parent = nullptr);
    // The full-screen window's pane while it is open (null once it closes).
    void setFullScreenPane(BrowserPane* pane);

signals:
    // A request was handed on (opened: whether a player took it).
    void handled(bool opened);

private:
    void watch(BrowserPane* pane);
    void onReport(const QString& text);

    ExternalPlayer& m_external;
    QPointer<BrowserPane> m_fullScreen;
};
