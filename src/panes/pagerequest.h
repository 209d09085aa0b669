#pragma once

#include <QJsonObject>
#include <QString>

class BrowserPane;

// Requests to a page's own script: a CustomEvent on the page's document whose
// detail is the request as JSON text (only text crosses between the script
// worlds reliably), dispatched from the media-control script's world. The
// page answers with another event that the script reports back.
namespace PageRequest {
inline const QString channelEvent = QStringLiteral("zavrek-channel-request");
inline const QString playerEvent = QStringLiteral("zavrek-player-request");

// The script that dispatches `body` as event `event`.
QString script(const QString& event, const QJsonObject& body);
// Runs it in `pane` (nothing without a pane).
void send(BrowserPane* pane, const QString& event, const QJsonObject& body);
} // namespace PageRequest
