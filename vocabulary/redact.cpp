#include "vocabulary/redact.h"

#include <QRegularExpression>
#include <QUrl>

namespace zavrek {

namespace {

// What an address's parts may hold, plain and percent-encoded ("%2F" ends a part).
#define ZAVREK_PART R"([^/?#\s"'<>]+)"
#define ZAVREK_ENCODED_PART R"((?:(?!%2F)[^/?#&\s"'<>])+)"

// The masks that read the text as it stands: plain addresses, and addresses
// percent-encoded once inside another (the relay's u= parameter).
QString maskAsWritten(const QString& text)
{
    using RE = QRegularExpression;
    static const RE parameter(
        QStringLiteral(
            R"(((?:^|[?&;\s"']|%3F|%26)(?:password|passwd|pass|pwd|token)=)[^&#\s"'<>]*)"),
        RE::CaseInsensitiveOption);
    static const RE userInfo(QStringLiteral(R"(([a-z][a-z0-9+.-]*://)[^/?#@\s"'<>]+@)"),
                             RE::CaseInsensitiveOption);
    static const RE credentialPath(
        QStringLiteral(R"((/(?:live|movie|movies|series|timeshift)/))" ZAVREK_PART "/" ZAVREK_PART
                       "/"),
        RE::CaseInsensitiveOption);
    // A panel's plain stream address, as m3u_plus lists name them:
    // http://host:port/USER/PASS/ID, the id a number with or without an extension.
    static const RE bareCredentialPath(
        QStringLiteral(R"(([a-z][a-z0-9+.-]*://[^/?#\s"'<>]+/))" ZAVREK_PART "/" ZAVREK_PART
                       R"(/(\d+(?:\.[a-z0-9]{1,6})?)(?=[?#\s"'<>]|$))"),
        RE::CaseInsensitiveOption);
    static const RE encodedParameter(
        QStringLiteral(
            R"(((?:%3F|%26)(?:password|passwd|pass|pwd|token)%3D)(?:(?!%26)[^&#\s"'<>])*)"),
        RE::CaseInsensitiveOption);
    static const RE encodedPath(
        QStringLiteral(R"((%2F(?:live|movie|movies|series|timeshift)%2F))" ZAVREK_ENCODED_PART
                       "%2F" ZAVREK_ENCODED_PART "%2F"),
        RE::CaseInsensitiveOption);
    static const RE encodedBarePath(
        QStringLiteral(R"((%3A%2F%2F)" ZAVREK_ENCODED_PART "%2F)" ZAVREK_ENCODED_PART
                       "%2F" ZAVREK_ENCODED_PART
                       R"(%2F(\d+(?:\.[a-z0-9]{1,6})?)(?=%3F|%23|%26|&|[\s"'<>]|$))"),
        RE::CaseInsensitiveOption);
    static const RE encodedUserInfo(
        QStringLiteral(R"((%3A%2F%2F)(?:(?!%2F|%40)[^/?#@&\s"'<>])+%40)"),
        RE::CaseInsensitiveOption);
    QString out = text;
    out.replace(parameter, QStringLiteral("\\1***"));
    out.replace(userInfo, QStringLiteral("\\1***@"));
    out.replace(bareCredentialPath, QStringLiteral("\\1***/***/\\2"));
    out.replace(credentialPath, QStringLiteral("\\1***/***/"));
    out.replace(encodedParameter, QStringLiteral("\\1***"));
    out.replace(encodedUserInfo, QStringLiteral("\\1***%40"));
    out.replace(encodedBarePath, QStringLiteral("\\1***%2F***%2F\\2"));
    out.replace(encodedPath, QStringLiteral("\\1***%2F***%2F"));
    return out;
}

#undef ZAVREK_PART
#undef ZAVREK_ENCODED_PART

// Escapes what would break a log line's fields: blanks, quotes, controls.
QString escapedForLog(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c == u'"' || c == u'\'' || c == u'<' || c == u'>' ||
            c.unicode() == 0x7f)
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

} // namespace

QString redactSecrets(const QString& text)
{
    QString out = maskAsWritten(text);
    // Addresses inside addresses inside addresses, in upper or lower case, escaped
    // once or many times: each run of escaped text is read decoded, down to where
    // decoding changes nothing, and where a secret shows on the way, the run is
    // written decoded with it masked.
    static const QRegularExpression escapedRun(
        QStringLiteral(R"([^\s"'<>]*%[0-9a-f]{2}[^\s"'<>]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString result;
    qsizetype last = 0;
    for (auto it = escapedRun.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString run = match.captured();
        bool masked = false;
        for (int depth = 0; depth < 8; ++depth) {
            const QString decoded = QUrl::fromPercentEncoding(run.toUtf8());
            if (decoded == run)
                break;
            run = decoded;
            const QString again = maskAsWritten(run);
            if (again != run) {
                run = again;
                masked = true;
            }
        }
        result += QStringView(out).mid(last, match.capturedStart() - last);
        result += masked ? escapedForLog(run) : match.captured();
        last = match.capturedEnd();
    }
    result += QStringView(out).mid(last);
    return result;
}

QString addressForLog(const QString& address)
{
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !url.host().isEmpty())
        return url
            .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                      QUrl::RemoveFragment)
            .toString();
    return redactSecrets(address);
}

} // namespace zavrek
