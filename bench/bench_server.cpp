// Throughput of the reference server on loopback: pages per second with several
// clients at once (the panes load in parallel), and media read speed in ranges.

#include "embeddedserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using zavrek::server::EmbeddedServer;

namespace {

// One keep-alive connection sending `count` requests one after another.
qint64 run(quint16 port, const QByteArray& target, const QByteArray& extra, int count)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(3000))
        return -1;
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n");
        QByteArray data;
        qint64 expected = -1;
        while (expected < 0 || data.size() < expected) {
            if (!s.waitForReadyRead(5000))
                return -1;
            data += s.readAll();
            const auto end = data.indexOf("\r\n\r\n");
            if (expected < 0 && end >= 0) {
                const auto at = data.toLower().indexOf("content-length:");
                expected =
                    end + 4 +
                    data.mid(at + 15, data.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            }
        }
        bytes += data.size();
    }
    return bytes;
}

void measure(const char* label, quint16 port, const QByteArray& target, const QByteArray& extra,
             int clients, int perClient)
{
    std::atomic<qint64> total{0};
    std::atomic<bool> failed{false};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            const qint64 b = run(port, target, extra, perClient);
            if (b < 0)
                failed = true;
            else
                total += b;
        });
    for (auto& t : threads)
        t.join();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const int requests = clients * perClient;
    std::printf("%-34s %6d requests, %2d clients: %8.0f req/s, %7.1f MB/s%s\n", label, requests,
                clients, requests / seconds, total / seconds / 1e6, failed ? "  (FAILURES)" : "");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    EmbeddedServer server;
    if (!server.start()) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    const quint16 port = server.port();
    measure("menu page", port, "/zavrek_tr_v3/menu4.asp", {}, 8, 250);
    measure("player page", port, "/wmp_player2.asp?url=zavrek.studio", {}, 8, 250);
    measure("announcements (file read)", port, "/zavrek_tr_v3/duyuru_oku.asp?x=1", {}, 8, 250);
    measure("ticker", port, "/zavrek/altyazi_oku.asp?a=1", {}, 8, 250);
    measure("media range 64 KB", port, "/data/media/studio.webm", "Range: bytes=0-65535\r\n", 4,
            200);
    measure("whole media file", port, "/data/media/studio.webm", {}, 2, 20);
    return 0;
}
