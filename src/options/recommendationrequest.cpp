#include "options/recommendationrequest.h"

#include <QUrl>

QString RecommendationRequest::encodeValue(const QString& value)
{
    // "@" and ";" are what addresses and lists are made of and are harmless in a
    // query value; everything outside the unreserved set besides them is encoded.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral("@;")));
}

QString RecommendationRequest::address(const QString& contentBase, const QString& language,
                                       const QString& country, const QString& sender,
                                       const QString& recipients)
{
    return contentBase + QStringLiteral("/reklam/tavsiye.asp") + QStringLiteral("?from=prg&lng=") +
           encodeValue(language) + QStringLiteral("&ulke=") + encodeValue(country) +
           QStringLiteral("&ad=") + encodeValue(sender) + QStringLiteral("&email=") +
           encodeValue(recipients);
}
