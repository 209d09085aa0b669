#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The text of an HTML attribute or element as the server escaped it.
inline QString htmlUnescape(QString s)
{
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&#39;"), QLatin1String("'"));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

// The menu page's channels as its script gets them: [title, group, number, badge,
// logo, name], from the JSON block the page carries.
inline QJsonArray menuChannels(const QString& html)
{
    const QString open = QStringLiteral("<script type=\"application/json\" id=\"menu-data\">");
    const auto from = html.indexOf(open);
    if (from < 0)
        return {};
    const auto start = from + open.size();
    const auto end = html.indexOf(QLatin1String("</script>"), start);
    return QJsonDocument::fromJson(html.mid(start, end - start).toUtf8())
        .object()
        .value(QLatin1String("channels"))
        .toArray();
}

// The titles a click on each channel of the menu sets, in the list's order.
inline QStringList menuTitles(const QString& html)
{
    QStringList out;
    for (const auto& c : menuChannels(html))
        out << c.toArray().at(0).toString();
    return out;
}
