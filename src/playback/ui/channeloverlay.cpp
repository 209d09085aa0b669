/*
 * Shows a frameless tooltip-style panel at the host widget's top-left corner: showEntry for typed
 * channel digits, showBanner for a channel's name, list and now/next programmes, showMessage for
 * plain text. Each call rebuilds the label's rich text and refits the panel. showBanner also
 * fetches the channel logo, and only the reply for the latest requested address is drawn. The
 * header set by setOriginHeader goes only to logo requests on that origin.
 */
#include "playback/ui/channeloverlay.h"

#include "playback/channelinfo.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QUrl>

namespace {
// A logo is a small picture; anything larger is not read to its end.
constexpr qint64 kMaxLogoBytes = 512 * 1024;

QString clock(qint64 ms)
{
    // Zero or a negative time gives an empty clock, so the line keeps only the programme name.
    return ms > 0
               ? QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("HH:mm"))
               : QString();
}
} // namespace

ChannelOverlay::ChannelOverlay(std::function<QWidget*()> host)
    // A window of its own, as a tooltip is: it never takes the activation or the
    // keys, stays over a full-screen window, and lives on when that window goes.
    : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_host(std::move(host)), m_logo(new QLabel(this)), m_text(new QLabel(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("channelOverlay"));
    // Clicks pass through to the window beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(
        QStringLiteral("#channelOverlay { background: rgba(0,0,0,190); border-radius: 8px; }"
                       " QLabel { color: white; font-size: 16pt; }"));
    m_text->setObjectName(QStringLiteral("channelOverlayText"));
    m_text->setTextFormat(Qt::RichText);
    m_logo->hide();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_logo);
    layout->addWidget(m_text);
    hide();
}

ChannelOverlay::~ChannelOverlay() = default;

void ChannelOverlay::present(const QString& html)
{
    QWidget* host = m_host ? m_host() : nullptr;
    // Without a host nothing changes, not even the text.
    if (!host)
        return;
    m_text->setText(html);
    // A host 1000 pixels wide allows 976; narrow hosts still get 200.
    setMaximumWidth(qMax(200, host->width() - 24));
    adjustSize();
    move(host->mapToGlobal(QPoint(12, 12)));
    show();
    raise();
}

void ChannelOverlay::showEntry(const QString& digits, const QString& name)
{
    // Clearing the address makes a logo reply still under way be dropped when it finishes.
    m_logoAddress.clear();
    m_logo->hide();
    present(QStringLiteral("<span style='font-size:28pt;font-weight:bold'>%1</span>&nbsp;&nbsp;%2")
                .arg(digits.toHtmlEscaped(),
                     name.isEmpty() ? QStringLiteral("…") : name.toHtmlEscaped()));
}

void ChannelOverlay::showBanner(const ChannelInfo& info, bool details)
{
    Q_UNUSED(details); // the player page draws the stream's own figures
    m_logo->hide();
    // A number of 0 or below leaves only the name.
    QString html = QStringLiteral("<b>%1</b>&nbsp;&nbsp;%2")
                       .arg(info.number > 0 ? QString::number(info.number) : QString(),
                            info.name.toHtmlEscaped());
    if (!info.list.isEmpty())
        html += QStringLiteral(" <small>(%1)</small>").arg(info.list.toHtmlEscaped());
    if (!info.now.isEmpty())
        html +=
            QStringLiteral("<br>Şimdi: %1 %2").arg(clock(info.nowStart), info.now.toHtmlEscaped());
    if (!info.next.isEmpty())
        html +=
            QStringLiteral("<br>Sonra: %1 %2").arg(clock(info.nowEnd), info.next.toHtmlEscaped());
    present(html);
    loadLogo(info.logo);
}

void ChannelOverlay::loadLogo(const QString& address)
{
    const QUrl url(address);
    if (address.isEmpty() ||
        !(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        return;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    m_logoAddress = address;
    QNetworkRequest request(url);
    // The header goes only where scheme, host and port all equal the origin's; an empty name sends
    // it nowhere.
    if (!m_headerName.isEmpty() && url.scheme() == m_origin.scheme() &&
        url.host() == m_origin.host() && url.port() == m_origin.port())
        request.setRawHeader(m_headerName, m_headerValue);
    QNetworkReply* reply = m_network->get(request);
    // The transfer is cut off once more than 512 KiB has arrived; the aborted reply then ends with
    // an error and draws nothing.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 got, qint64) {
        if (got > kMaxLogoBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, address] {
        reply->deleteLater();
        QPixmap logo;
        // A reply for an address other than the latest requested one is dropped, so a slow logo
        // cannot replace a newer channel's.
        if (reply->error() != QNetworkReply::NoError || address != m_logoAddress ||
            !logo.loadFromData(reply->readAll()))
            return;
        m_logo->setPixmap(logo.scaledToHeight(48, Qt::SmoothTransformation));
        m_logo->show();
        // A hidden panel is sized at its next present.
        if (isVisible())
            adjustSize();
    });
}

void ChannelOverlay::setOriginHeader(const QUrl& origin, const QByteArray& name,
                                     const QByteArray& value)
{
    m_origin = origin;
    m_headerName = name;
    m_headerValue = value;
}

void ChannelOverlay::showMessage(const QString& text)
{
    m_logoAddress.clear();
    m_logo->hide();
    present(text.toHtmlEscaped());
}

void ChannelOverlay::hideOverlay()
{
    hide();
}
