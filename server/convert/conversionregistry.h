#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

namespace zavrek::server::convert {

// The conversions of the whole server: how many run (each one a viewer's, never
// more than the limit) and what became of each, by the token its page gave it,
// so the page can ask why its stream ended and tell the viewer. Any thread.
class ConversionRegistry final
{
public:
    struct Status
    {
        // "starting", "running", "dropped", "ended" (a helper died), "changed",
        // "unusable", "slow", "busy" (the limit was reached).
        QString state;
        // The codec that made the conversion necessary, as a viewer knows it.
        QString codec;
        // Once over: whether another try could go better.
        bool final = false;
    };

    // 0: no limit besides one per viewer.
    explicit ConversionRegistry(int limit = 0) : m_limit(limit) {}
    Q_DISABLE_COPY_MOVE(ConversionRegistry)

    // A place for a new conversion, or false at the limit (the token is then told so).
    bool begin(const QString& token);
    void update(const QString& token, const Status& status);
    // Frees the place; the status stays for a while for the page to read.
    void finish(const QString& token, const Status& status);
    std::optional<Status> status(const QString& token) const;
    // The page that started it is going (a new channel, a new page): its
    // connection may outlive it for a while in the engine, the conversion does not.
    void requestStop(const QString& token);
    bool stopRequested(const QString& token) const;
    int running() const;

    // A page's token: a few safe characters, nothing else.
    static bool isToken(const QString& token);

private:
    void forgetOld();

    struct Entry
    {
        Status status;
        QElapsedTimer since;
        bool running = false;
        bool stop = false;
    };
    const int m_limit;
    mutable QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    int m_running = 0;
};

} // namespace zavrek::server::convert
