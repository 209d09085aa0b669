#include "vocabulary/redact.h"

#include <QRegularExpression>

namespace zavrek {

QString redactSecrets(const QString& text)
{
    static const QRegularExpression parameter(
        QStringLiteral(
            R"(((?:^|[?&;\s"']|%3F|%26)(?:password|passwd|pass|pwd|token)=)[^&#\s"'<>]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression userInfo(
        QStringLiteral(R"(([a-z][a-z0-9+.-]*://)[^/?#@\s"'<>]+@)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression credentialPath(
        QStringLiteral(R"((/(?:live|movie|movies|series|timeshift)/)[^/?#\s"'<>]+/[^/?#\s"'<>]+/)"),
        QRegularExpression::CaseInsensitiveOption);
    // The same inside a percent-encoded address (the relay's u= parameter).
    static const QRegularExpression encodedParameter(
        QStringLiteral(
            R"(((?:%3F|%26)(?:password|passwd|pass|pwd|token)%3D)(?:(?!%26)[^&#\s"'<>])*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression encodedPath(
        QStringLiteral(
            R"((%2F(?:live|movie|movies|series|timeshift)%2F)(?:(?!%2F)[^/?#&\s"'<>])+%2F(?:(?!%2F)[^/?#&\s"'<>])+%2F)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression encodedUserInfo(
        QStringLiteral(R"((%3A%2F%2F)(?:(?!%2F|%40)[^/?#@&\s"'<>])+%40)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(parameter, QStringLiteral("\\1***"));
    out.replace(userInfo, QStringLiteral("\\1***@"));
    out.replace(credentialPath, QStringLiteral("\\1***/***/"));
    out.replace(encodedParameter, QStringLiteral("\\1***"));
    out.replace(encodedUserInfo, QStringLiteral("\\1***%40"));
    out.replace(encodedPath, QStringLiteral("\\1***%2F***%2F"));
    return out;
}

} // namespace zavrek
