#include "lists/ui/locationprobe.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

LocationProbe::LocationProbe(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

LocationProbe::~LocationProbe() = default;

void LocationProbe::probe(const QString& location, std::function<void(OpenTarget::Kind)> done)
{
    const QUrl url(location);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        QFile file(location);
        const QByteArray head =
            file.open(QIODevice::ReadOnly) ? file.read(headBytes()) : QByteArray();
        const bool readable = file.isOpen();
        // A file that cannot be read is nothing to open.
        done(readable ? OpenTarget::classify(head, QString(), location)
                      : OpenTarget::Kind::Unusable);
        return;
    }

    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(10000);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("ZavrekMediaCenter/%1").arg(QStringLiteral(ZAVREK_VERSION)));
    QNetworkReply* reply = m_network->get(request);
    struct State
    {
        QByteArray head;
        bool answered = false;
    };
    auto state = std::make_shared<State>();
    auto finish = [reply, state, location, done] {
        if (state->answered)
            return;
        state->answered = true;
        const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        OpenTarget::Kind kind = OpenTarget::classify(state->head, type, location);
        // An error page tells nothing about what the address is when it works; its
        // name still may.
        if (status >= 400)
            kind = OpenTarget::classify(QByteArray(), QString(), location);
        reply->abort();
        reply->deleteLater();
        done(kind);
    };
    connect(reply, &QNetworkReply::readyRead, this, [reply, state, finish] {
        state->head += reply->read(headBytes() - state->head.size());
        if (state->head.size() >= headBytes())
            finish();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, state, finish] {
        if (!state->answered)
            state->head += reply->read(headBytes() - state->head.size());
        finish();
    });
}
