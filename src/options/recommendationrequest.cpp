#include "options/recommendationrequest.h"

#include <QUrl>

QString RecommendationRequest::encodeValue(const QString& value)
{
    // "@" and ";" are what addresses and lists are made of and are harmless in a
    // query value; everything outside the unreserved set besides them is encoded.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral("@;")));
}

QString RecommendationRequest::address(const QString& contentBase, const QString& lng,
                                       const QString& ulke, const QString& sender,
                                       const QString& recipients)
{
    return contentBase + QStringLiteral("/reklam/tavsiye.asp") + QStringLiteral("?from=prg&lng=") +
           encodeValue(lng) + QStringLiteral("&ulke=") + encodeValue(ulke) +
           QStringLiteral("&ad=") + encodeValue(sender) + QStringLiteral("&email=") +
           encodeValue(recipients);
}
