// What relaying costs the server: every panel's channel plays through the relay
// (the page never sees a provider's address that holds a password), so each
// viewer's stream passes through the server. Processor time and memory of
// the standalone server (a process of its own) with 0, 1, 8 and 32 viewers of a
// live channel: a raw MPEG-TS stream and a sliding-window HLS channel, both served
// in real time by a provider on loopback.
//
//   build/bench/bench_relay [seconds]      (default: 10 s per measurement)

#include "service/embeddedserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/rawexchange.h"
#include "support/standaloneserver.h"

using namespace zavrek::server;

namespace {

struct Usage
{
    double cpuSeconds = 0;
    double residentMiB = 0;
};

Usage usageOf(qint64 pid)
{
    Usage u;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 12)
            u.cpuSeconds =
                (f[11].toLongLong() + f[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                u.residentMiB = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return u;
}

// One GET on a connection of its own; the body's bytes go to `bytes` as they come.
// Returns the body when `keep`, for a playlist.
QByteArray get(quint16 port, const QByteArray& target, std::atomic<qint64>& bytes,
               const std::atomic<bool>& stop, bool keep)
{
    QTcpSocket s;
    if (!rawexchange::send(s, port, rawexchange::getRequest(port, target)))
        return {};
    QByteArray body;
    while (!stop.load() && (s.state() == QAbstractSocket::ConnectedState || s.bytesAvailable())) {
        if (!s.bytesAvailable() && !s.waitForReadyRead(1000))
            continue;
        const QByteArray data = s.readAll();
        bytes += data.size();
        if (keep)
            body += data;
    }
    return body;
}

// A viewer of the relayed channel at `address`: a raw stream read to the end, or
// an HLS playlist read again every second with each new segment fetched.
void view(quint16 port, const QByteArray& address, bool hls, std::atomic<qint64>& bytes,
          const std::atomic<bool>& stop)
{
    if (!hls) {
        get(port, address, bytes, stop, false);
        return;
    }
    QSet<QByteArray> seen;
    static const QRegularExpression handle(QStringLiteral("^/relay\\?\\S+$"),
                                           QRegularExpression::MultilineOption);
    while (!stop.load()) {
        const QByteArray playlist = get(port, address, bytes, stop, true);
        auto it = handle.globalMatch(QString::fromLatin1(playlist));
        while (it.hasNext() && !stop.load()) {
            const QByteArray segment = it.next().captured(0).toLatin1();
            if (seen.contains(segment))
                continue;
            seen.insert(segment);
            get(port, segment, bytes, stop, false);
        }
        for (int i = 0; i < 10 && !stop.load(); ++i)
            QThread::msleep(100);
    }
}

QByteArray relayAddress(quint16 port, const QString& id)
{
    std::atomic<qint64> bytes{0};
    std::atomic<bool> stop{false};
    const QByteArray page = get(port, "/wmp_player2.asp?url=" + id.toUtf8(), bytes, stop, true);
    static const QRegularExpression url(QStringLiteral("\"url\":\"([^\"]*)\""));
    return url.match(QString::fromUtf8(page))
        .captured(1)
        .replace(QLatin1String("\\u0026"), QLatin1String("&"))
        .toLatin1();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(3, QString::fromLocal8Bit(argv[1]).toInt()) : 10;

    // The provider: the bundled sample media, live (paced to real time).
    EmbeddedServer provider;
    if (!provider.start(ServerOptions::defaults(), EmbeddedServer::Access::Open)) {
        std::fprintf(stderr, "the provider did not start\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("relay.m3u"));
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    // A panel's form: the user name and password in the address.
    file.write(
        "#EXTM3U\n#EXTINF:-1 tvg-id=\"ts\",TS\n" + provider.baseUrl().toUtf8() +
        "/data/media/haber.live.ts?username=ali&password=s3cret\n#EXTINF:-1 tvg-id=\"hls\",HLS\n" +
        provider.baseUrl().toUtf8() + "/data/media/canli/live.m3u8?username=ali&password=s3cret\n");
    file.close();
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.setStandardOutputFile(QProcess::nullDevice());
    const quint16 port = startStandaloneServer(server, QStringLiteral(ZAVREK_SERVER_BIN),
                                               {QStringLiteral("--playlist"), list});
    if (!port) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const qint64 pid = server.processId();

    std::printf("relay of live channels from a loopback provider, %d s per row; the server "
                "alone (its own process)\n\n",
                seconds);
    std::printf("%-10s %8s %12s %14s %12s %14s %12s %14s\n", "channel", "viewers", "server cpu",
                "cpu per viewer", "memory", "per viewer", "relayed", "cpu per MB/s");
    for (const bool hls : {false, true}) {
        const QByteArray address =
            relayAddress(port, hls ? QStringLiteral("hls") : QStringLiteral("ts"));
        if (!address.startsWith("/relay?")) {
            std::fprintf(stderr, "no relay address for the channel\n");
            return 1;
        }
        double idleMiB = 0;
        for (const int viewers : {0, 1, 8, 32}) {
            std::atomic<bool> stop{false};
            std::atomic<qint64> bytes{0};
            std::vector<std::thread> threads;
            for (int i = 0; i < viewers; ++i)
                threads.emplace_back([&] { view(port, address, hls, bytes, stop); });
            // Settle in, then measure.
            QThread::msleep(2000);
            const Usage before = usageOf(pid);
            const qint64 bytesBefore = bytes.load();
            QElapsedTimer wall;
            wall.start();
            QThread::msleep(seconds * 1000);
            const Usage after = usageOf(pid);
            const double wallSeconds = wall.elapsed() / 1000.0;
            const double moved = (bytes.load() - bytesBefore) / wallSeconds / 1e6;
            stop = true;
            for (auto& t : threads)
                t.join();
            const double cpu = (after.cpuSeconds - before.cpuSeconds) / wallSeconds * 100;
            if (viewers == 0)
                idleMiB = after.residentMiB;
            std::printf("%-10s %8d %11.2f%% %13.3f%% %8.1f MiB %10.2f MiB %7.2f MB/s %12.2f%%\n",
                        hls ? "HLS" : "MPEG-TS", viewers, cpu, viewers ? cpu / viewers : 0.0,
                        after.residentMiB, viewers ? (after.residentMiB - idleMiB) / viewers : 0.0,
                        moved, moved > 0 ? cpu / moved : 0.0);
        }
    }
    std::printf(
        "\nserver cpu: the server's processor time per wall second (100%% = one core); "
        "per viewer: the same divided by the viewers; memory: the server's resident "
        "size, per viewer above the idle server; relayed: what the viewers received; cpu per "
        "MB/s: the server's processor time per megabyte a second relayed (a 4 Mbit/s "
        "channel is 0.5 MB/s).\n");
    server.kill();
    server.waitForFinished(5000);
    provider.stop();
    return 0;
}
