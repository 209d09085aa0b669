#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The three server base addresses (scheme, host, optional port and path prefix,
// no trailing slash). Every request address is a base followed by a path.
struct ServerBases
{
    QString content;
    QString ticker;
    QString video;
};

// Where the base addresses come from: the command line first, then the optional
// "zavrek.conf" of the program folder (lines "key=value", "#" starts a comment).
class ServerConfig
{
public:
    struct Result
    {
        ServerBases bases;
        // No content server was named: the program runs its embedded one.
        bool useEmbeddedServer = false;
        // Human-readable problems; non-empty means the program must not start.
        QStringList errors;
    };

    static QString contentKey() { return QStringLiteral("content-server"); }
    static QString tickerKey() { return QStringLiteral("ticker-server"); }
    static QString videoKey() { return QStringLiteral("video-server"); }

    // `cli` holds the command-line values (empty when not given); `confText` the
    // content of zavrek.conf (empty when there is none). A ticker or video base
    // that is not named anywhere follows the content base.
    static Result resolve(const ServerBases& cli, const QString& confText);

    // An absolute http or https address with a host; returns it without trailing
    // slashes, or std::nullopt when it is not one.
    static std::optional<QString> normaliseBase(const QString& text);

    // The value of `key` in zavrek.conf text, empty when it is not there.
    static QString confValue(const QString& confText, const QString& key);
    // Every value of a key that may repeat, in the file's order.
    static QStringList confValues(const QString& confText, const QString& key);
    // `confText` with `key` set to `value`: the key's first line takes the value,
    // its later lines go (the last line would win otherwise), and a key not there
    // is added at the end. Comments and every other line stay as written.
    static QString withConfValue(const QString& confText, const QString& key, const QString& value);
};
