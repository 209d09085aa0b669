#include "panes/pagerequest.h"

#include "base/browserpane.h"

#include <QJsonArray>
#include <QJsonDocument>

QString PageRequest::script(const QString& event, const QJsonObject& body)
{
    // JSON twice: the request's text, then that text as a JavaScript string
    // literal (the first element of a JSON array), whatever it holds.
    const QString text = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
    const QByteArray args = QJsonDocument(QJsonArray{event, text}).toJson(QJsonDocument::Compact);
    return QStringLiteral("window.__zavrekMedia && window.__zavrekMedia.request.apply(null, %1)")
        .arg(QString::fromUtf8(args));
}

void PageRequest::send(BrowserPane* pane, const QString& event, const QJsonObject& body)
{
    if (pane)
        pane->runMediaScript(script(event, body));
}
