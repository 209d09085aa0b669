#include "routes/streamroutes.h"

#include "content/livestream.h"
#include "routes/fileroutes.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <memory>

namespace zavrek::server::routes {

bool StreamRoutes::serve(const QString& relative, http::Response& res)
{
    const QString source = livestream::loopSourceOf(relative);
    if (relative.isEmpty() || source.isEmpty())
        return false;
    const QString sourceFile = FileRoutes::fileInside(
        m_context.settings.dataDir, QString::fromUtf8(QUrl::toPercentEncoding(source, "/")));
    if (sourceFile.isEmpty() || m_context.isPrivateFile(sourceFile))
        return false;
    return source.endsWith(QLatin1String(".m3u8")) ? serveLivePlaylist(sourceFile, res)
                                                   : serveEndless(sourceFile, relative, res);
}

bool StreamRoutes::serveLivePlaylist(const QString& loopFile, http::Response& res)
{
    QFile file(loopFile);
    if (file.size() > 256 * 1024 || !file.open(QIODevice::ReadOnly))
        return false;
    const auto loop = livestream::loopSegments(QString::fromUtf8(file.readAll()));
    if (loop.isEmpty())
        return false;
    // The wall clock, so every listener and a restarted server agree on the window.
    res.status = 200;
    res.setHeader("Cache-Control", "no-cache, no-store");
    res.setHeader("X-Content-Type-Options", "nosniff");
    res.setContent(livestream::slidingWindow(loop, QDateTime::currentMSecsSinceEpoch()).toUtf8(),
                   "application/vnd.apple.mpegurl");
    return true;
}

bool StreamRoutes::serveEndless(const QString& sourceFile, const QString& relative,
                                http::Response& res)
{
    auto file = std::make_shared<QFile>(sourceFile);
    if (!file->open(QIODevice::ReadOnly))
        return false;
    // A transport stream carries its clock in itself: measured over the whole file
    // (a sample of a few megabytes), so the pace holds over the loop.
    const bool ts = sourceFile.endsWith(QLatin1String(".ts"));
    qsizetype firstFrame = 0;
    const int byteRate = ts ? (file->size() <= 16 * 1024 * 1024
                                   ? livestream::tsByteRate(file->read(16 * 1024 * 1024))
                                   : 0)
                            : livestream::mp3ByteRate(file->read(64 * 1024), &firstFrame);
    if (byteRate <= 0 || firstFrame >= file->size())
        return false;
    file->seek(firstFrame);

    QString name = QFileInfo(sourceFile).completeBaseName();
    for (const auto& ch : m_context.playlist.channels()) {
        if (ch.url == relative)
            name = ch.name;
    }
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    }
    // A stream has no byte ranges; left unset, the status would become 206 for the
    // engine's "Range: bytes=0-", which it then refuses.
    res.status = 200;
    res.setHeader("Cache-Control", "no-cache, no-store");
    if (!ts) {
        res.setHeader("icy-name", name.toUtf8());
        res.setHeader("icy-br", QByteArray::number(byteRate * 8 / 1000));
    }
    res.setHeader("X-Content-Type-Options", "nosniff");

    // As an Icecast server sends it: a few seconds at once so that playback starts
    // quickly, then in step with the clock, the file over and over, until the
    // listener goes away or the server stops.
    struct Pace
    {
        QElapsedTimer clock;
        qint64 sent = 0;
        qint64 shift = 0; // of a transport stream's clock, one loop more at every start
    };
    auto pace = std::make_shared<Pace>();
    pace->clock.start();
    const qint64 burst = qint64(byteRate) * 3;
    // A transport stream ends at its last whole packet, and each time it starts over
    // its clock goes on by the file's length in time.
    const qint64 end = ts ? file->size() - file->size() % 188 : file->size();
    const qint64 loopTicks = ts ? end * 90000 / byteRate : 0;
    const std::atomic<bool>& stopping = m_context.stopping;
    res.setPacedProvider(
        ts ? "video/mp2t" : "audio/mpeg", [&stopping, file, pace, byteRate, burst, firstFrame, ts,
                                           end, loopTicks](qint64, http::DataSink& sink) {
            if (stopping.load())
                return false;
            qint64 allowed = burst + pace->clock.elapsed() * byteRate / 1000 - pace->sent;
            // A transport stream goes out in whole packets, so their time stamps can be moved.
            if (ts)
                allowed -= allowed % 188;
            if (allowed <= 0) {
                sink.pause(50);
                return true;
            }
            char buffer[188 * 87];
            const auto want = [&] {
                return std::min({allowed, qint64(sizeof buffer), end - file->pos()});
            };
            qint64 got = file->read(buffer, want());
            if (got <= 0) {
                file->seek(firstFrame);
                pace->shift += loopTicks;
                got = file->read(buffer, want());
                if (got <= 0)
                    return false;
            }
            if (ts)
                livestream::shiftTimestamps(buffer, got, pace->shift);
            pace->sent += got;
            return sink.write(buffer, got);
        });
    return true;
}

} // namespace zavrek::server::routes
