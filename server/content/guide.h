#pragma once

#include "content/channel.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

namespace zavrek::server {

// One programme of the guide, times in milliseconds since the epoch (UTC).
struct Programme
{
    qint64 start = 0;
    qint64 stop = 0;
    QString title;
};

// Reads XMLTV programme guides, plain or gzip-compressed, as they come: the
// document is inflated and parsed piece by piece, so a guide of any size costs
// the programmes kept, not the file. Only programmes inside a time window
// around "now" are kept (a guide often holds a week or two).
class Guide
{
public:
    struct Result
    {
        // By channel id as the guide writes it, in lower case; each list sorted
        // by start, overlaps removed.
        QHash<QString, QList<Programme>> programmes;
        // The <display-name>s of the guide's channels, folded (foldName), to the
        // channel id as in `programmes`: lists often lack tvg-id but name
        // their channels as the guide does. Only names of channels with
        // programmes in the window are kept.
        QHash<QString, QString> names;
        QStringList problems;
        // False when nothing could be read (not XMLTV, broken compression, too large).
        bool usable = false;
    };

    struct Window
    {
        qint64 from = 0; // programmes ending before this are dropped
        qint64 to = 0;   // programmes starting after this are dropped
    };

    static Result read(QIODevice& device, const Window& window);
    static Result parse(const QByteArray& bytes, const Window& window);
    static Result load(const QString& path, const Window& window);
    // The usual window: two hours back, two days ahead of `now`.
    static Window windowAround(qint64 nowMs);

    // An XMLTV time, "YYYYMMDDhhmmss +hhmm" (seconds, zone optional; no zone
    // means UTC); -1 when it is not one.
    static qint64 parseTime(const QString& text);
    // A channel name as the guide and the list both may write it: case and
    // spacing aside, with Turkish İ/i and I/ı taken for one letter.
    static QString foldName(const QString& name);

    // The largest compressed file read, and the most text inflated from it.
    static constexpr qint64 maxFileBytes = 256LL * 1024 * 1024;
    static constexpr qint64 maxTextBytes = 2048LL * 1024 * 1024;
    static constexpr int maxProgrammes = 2'000'000;
    // What is kept of a title, and of a channel's id or name: the rest of a longer
    // one is read past without being held.
    static constexpr qsizetype maxTitleChars = 200;
    static constexpr qsizetype maxNameChars = 200;
    // What the XML reader is handed of one text run (a description of a few
    // kilobytes is whole), and the longest tag or comment it takes.
    static constexpr qsizetype maxTextRunBytes = 8 * 1024;
    static constexpr qsizetype maxMarkupBytes = 64 * 1024;
    // What the programmes and names kept from one guide may take: a guide of
    // 2,000 channels, 10 days long, keeps some 150,000 programmes in the window,
    // about 20 MB.
    static constexpr qint64 maxKeptBytes = 160LL * 1024 * 1024;
};

} // namespace zavrek::server
