#pragma once

#include "playback/channeloverlayview.h"

#include <QByteArray>
#include <QFrame>
#include <QPointer>
#include <QUrl>

#include <functional>

class QLabel;
class QNetworkAccessManager;

// The typed number, the channel banner and short messages, drawn over the
// picture of whichever window plays: the main window's player or the
// full-screen window. It follows that window when it changes.
class ChannelOverlay final : public QFrame, public ChannelOverlayView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChannelOverlay)

public:
    // `host` names the widget the picture is in at the moment of showing.
    explicit ChannelOverlay(std::function<QWidget*()> host);
    ~ChannelOverlay() override;

    void showEntry(const QString& digits, const QString& name) override;
    void showBanner(const ChannelInfo& info, bool details) override;
    void showMessage(const QString& text) override;
    void hideOverlay() override;

    // Logo requests for `origin` carry this header: the program's own server
    // answers only requests that hold its key.
    void setOriginHeader(const QUrl& origin, const QByteArray& name, const QByteArray& value);

private:
    void present(const QString& html);
    void loadLogo(const QString& address);

    std::function<QWidget*()> m_host;
    QLabel* m_logo;
    QLabel* m_text;
    QNetworkAccessManager* m_network = nullptr;
    QString m_logoAddress;
    QUrl m_origin;
    QByteArray m_headerName;
    QByteArray m_headerValue;
};
