#include "base/serverbases.h"

#include <QHash>
#include <QUrl>

namespace {
// The key of a "key=value" line; empty for blank lines, comments and other text.
QString keyOf(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('#')))
        return {};
    const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
    return eq > 0 ? trimmed.left(eq).trimmed() : QString();
}

// Every "key=value" line in the file's order.
QList<std::pair<QString, QString>> confLines(const QString& text)
{
    QList<std::pair<QString, QString>> pairs;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString key = keyOf(line);
        if (!key.isEmpty())
            pairs.append({key, line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed()});
    }
    return pairs;
}

// A key named twice: the last line wins.
QHash<QString, QString> parseConf(const QString& text)
{
    QHash<QString, QString> values;
    for (const auto& [key, value] : confLines(text))
        values.insert(key, value);
    return values;
}
} // namespace

QString ServerConfig::confValue(const QString& confText, const QString& key)
{
    return parseConf(confText).value(key);
}

QStringList ServerConfig::confValues(const QString& confText, const QString& key)
{
    QStringList values;
    for (const auto& [k, value] : confLines(confText))
        if (k == key && !value.isEmpty())
            values.append(value);
    return values;
}

QString ServerConfig::withConfValue(const QString& confText, const QString& key,
                                    const QString& value)
{
    const QString line = key + QLatin1Char('=') + value;
    QStringList lines = confText.split(QLatin1Char('\n'));
    // The text's last line break leaves an empty last piece; added lines go before it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    bool set = false;
    for (qsizetype i = 0; i < lines.size();) {
        if (keyOf(lines[i]) != key) {
            ++i;
        } else if (!set) {
            lines[i++] = line;
            set = true;
        } else {
            lines.removeAt(i);
        }
    }
    if (!set)
        lines.append(line);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

std::optional<QString> ServerConfig::normaliseBase(const QString& text)
{
    const QString trimmed = text.trimmed();
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    if (url.hasQuery() || url.hasFragment())
        return std::nullopt;
    // In the form the web engine reports its locations (scheme and host in lower case,
    // no default port, everything encoded), so that comparing a pane's location with a
    // base is sound: "HTTP://Host" would sort before every page of its own server.
    if (url.port() == (scheme == QLatin1String("http") ? 80 : 443))
        url.setPort(-1);
    QString base = url.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

ServerConfig::Result ServerConfig::resolve(const ServerBases& cli, const QString& confText)
{
    const QHash<QString, QString> conf = parseConf(confText);
    Result result;

    auto pick = [&](const QString& cliValue, const QString& key) -> QString {
        return cliValue.isEmpty() ? conf.value(key) : cliValue;
    };
    auto check = [&](const QString& value, const QString& key) -> QString {
        if (value.isEmpty())
            return {};
        const auto base = normaliseBase(value);
        if (!base) {
            result.errors << QStringLiteral("--%1: \"%2\" is not an absolute http or https address")
                                 .arg(key, value);
            return {};
        }
        return *base;
    };

    result.bases.content = check(pick(cli.content, contentKey()), contentKey());
    result.bases.ticker = check(pick(cli.ticker, tickerKey()), tickerKey());
    result.bases.video = check(pick(cli.video, videoKey()), videoKey());

    if (result.bases.content.isEmpty() && result.errors.isEmpty())
        result.useEmbeddedServer = true;
    if (result.bases.ticker.isEmpty())
        result.bases.ticker = result.bases.content;
    if (result.bases.video.isEmpty())
        result.bases.video = result.bases.content;
    return result;
}
