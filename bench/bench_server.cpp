// Throughput of the reference server on loopback: pages per second with several
// clients at once (the panes load in parallel), and media read speed in ranges.

#include "../tests/support/connectionload.h"
#include "embeddedserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>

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
        s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                "\r\n" + extra + "\r\n");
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

// A fresh request's answer time while hundreds of connections sit idle and a
// hundred more send their request head one line every two seconds; then one
// connection sending tens of megabytes of header lines, and what it costs.
void connections(quint16 port)
{
    using namespace connectionload;
    const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
    std::printf("file descriptor limit: %llu\n", static_cast<unsigned long long>(raiseFileLimit()));
    auto sample = [&](const char* label, int count, bool tick, Load* load) {
        std::vector<double> ms;
        int failed = 0;
        QElapsedTimer sinceTick;
        sinceTick.start();
        for (int i = 0; i < count; ++i) {
            if (tick && load && sinceTick.elapsed() >= 2000) {
                load->tickSlow();
                sinceTick.restart();
            }
            const qint64 us = timedGet(port, "/hakkinda.asp", host, 10000);
            if (us < 0)
                ++failed;
            else
                ms.push_back(us / 1000.0);
            QThread::msleep(200);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-44s median %8.2f ms, max %8.2f ms, %d of %d unanswered in 10 s\n", label,
                    ms.empty() ? -1.0 : ms[ms.size() / 2], ms.empty() ? -1.0 : ms.back(), failed,
                    count);
    };
    sample("fresh request, nothing else open", 10, false, nullptr);
    {
        Load load(port, host);
        const int idle = load.openIdle(500, "/hakkinda.asp", 3000);
        const int slow = load.openSlow(100);
        std::printf("opened %d idle keep-alive and %d slow connections\n", idle, slow);
        sample("fresh request, 500 idle + 100 slow open", 20, true, &load);
        std::printf("still open after that: %d idle, %d slow\n", load.stillOpenIdle(),
                    load.stillOpenSlow());
    }
    QThread::msleep(500);
    int status = 0;
    qint64 sent = 0;
    const qint64 growth = headerFlood(port, host, 60ll * 1024 * 1024, &status, &sent);
    std::printf("header flood: %.1f MB sent before the server stopped reading, answer %d, "
                "resident set grew by %.1f MB\n",
                sent / 1e6, status, growth / 1024.0);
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
    if (app.arguments().contains(QStringLiteral("--connections"))) {
        connections(port);
        return 0;
    }
    measure("menu page", port, "/zavrek_tr_v3/menu4.asp", {}, 8, 250);
    measure("player page", port, "/wmp_player2.asp?url=zavrek.studio", {}, 8, 250);
    measure("announcements (file read)", port, "/zavrek_tr_v3/duyuru_oku.asp?x=1", {}, 8, 250);
    measure("ticker", port, "/zavrek/altyazi_oku.asp?a=1", {}, 8, 250);
    measure("media range 64 KB", port, "/data/media/studio.webm", "Range: bytes=0-65535\r\n", 4,
            200);
    measure("whole media file", port, "/data/media/studio.webm", {}, 2, 20);
    connections(port);
    return 0;
}
