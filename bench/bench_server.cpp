// Throughput of the reference server on loopback: pages per second with several
// clients at once (the panes load in parallel), and media read speed in ranges.

#include "../tests/support/connectionload.h"
#include "content/guide.h"
#include "content/menucache.h"
#include "content/pages.h"
#include "content/playliststore.h"
#include "service/embeddedserver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

using namespace zavrek;
using namespace zavrek::server;

namespace {

// The calling thread's processor time (getrusage's counts only whole ticks).
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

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
            // Looked for only until found: the bodies run to megabytes.
            const auto end = expected < 0 ? data.indexOf("\r\n\r\n") : -1;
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

// A list as operators have them: groups, numbers, logos.
QByteArray bigPlaylist(int count, int variant)
{
    static const char* groups[] = {"Ulusal", "Haber", "Spor",  "Belgesel", "Çocuk",
                                   "Müzik",  "Yerel", "Radyo", "Sinema",   "Dizi"};
    QByteArray out = "#EXTM3U\n";
    for (int i = 0; i < count; ++i)
        out += QStringLiteral("#EXTINF:-1 tvg-id=\"ch%1.tr\" tvg-chno=\"%2\" "
                              "tvg-logo=\"https://logo.example/%1.png\" group-title=\"%3\",Kanal "
                              "%1 Türk v%4\nhttps://stream.example/%1/index.m3u8\n")
                   .arg(i)
                   .arg(i + 1)
                   .arg(QString::fromUtf8(groups[i % 10]))
                   .arg(variant)
                   .toUtf8();
    return out;
}

// One request on a fresh connection; milliseconds until the whole answer is in.
double timedGet(quint16 port, const QByteArray& target, const QByteArray& extra,
                qint64* bytes = nullptr)
{
    QElapsedTimer t;
    t.start();
    const qint64 b = run(port, target, extra, 1);
    if (bytes)
        *bytes = b;
    return b < 0 ? -1 : t.nsecsElapsed() / 1e6;
}

void summary(const char* label, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %7.2f ms, p99 %7.2f ms, max %7.2f ms (%zu requests)\n", label,
                ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], ms.back(),
                ms.size());
}

// The menu with thousands of channels: its size, the first build, the kept
// answer, the 304, and how long page requests wait while the list is read again.
void menuFigures(int count)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.m3u"));
    auto write = [&](int variant) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bigPlaylist(count, variant));
    };
    write(0);
    std::printf("\n-- %d channels (%.1f MB list)\n", count, QFileInfo(path).size() / 1e6);

    // Building the page alone, without a server.
    {
        PlaylistStore store(path, [](const QString&) {});
        QElapsedTimer t;
        t.start();
        store.loadNow();
        const double parse = t.nsecsElapsed() / 1e6;
        // The page's text alone, then what the cache adds (UTF-8, digest).
        t.restart();
        const QString html = pages::menu(store.snapshot().channels, Language::Turkish, Theme{});
        std::printf("menu text %.1f ms (%lld characters)\n", t.nsecsElapsed() / 1e6,
                    static_cast<long long>(html.size()));
        MenuCache cache;
        t.restart();
        const auto page = cache.answer(store.snapshot(), Language::Turkish, Theme{}, {}, {});
        const double build = t.nsecsElapsed() / 1e6;
        t.restart();
        for (int i = 0; i < 100; ++i)
            cache.answer(store.snapshot(), Language::Turkish, Theme{}, {}, {});
        std::printf("playlist read %.1f ms; menu build %.1f ms, %.2f MB; kept answer %.3f ms "
                    "(in process)\n",
                    parse, build, page.size() / 1e6, t.nsecsElapsed() / 1e6 / 100);
        t.restart();
        for (int i = 0; i < 100; ++i)
            cache.answer(store.snapshot(), Language::Turkish, Theme{},
                         QStringLiteral("ch%1.tr").arg(count - 1), {});
        std::printf("kept answer for the reload after a theme change (last channel plays): "
                    "%.3f ms (in process)\n",
                    t.nsecsElapsed() / 1e6 / 100);

        // A reload while a request loop runs: the longest the loop waited for a
        // list and its menu (the lock, not the network).
        store.setPrepare([&](const PlaylistStore::Snapshot& s) { cache.prepare(s); });
        // The same loop for as long without a reload: what the machine's own
        // scheduling costs, for comparison.
        // Each request also notes whether its thread slept in it (a voluntary
        // switch: a lock, or the kernel's, held by someone else) or was only
        // preempted (an involuntary one: the machine's scheduling). Only sleeping
        // is blocking.
        struct Slow
        {
            double waitedMs = 0; // the longest request that slept
            size_t slept = 0;
            double preemptedMs = 0; // the longest that was only preempted
            size_t preempted = 0;
            // The longest request of all, and the processor time its thread had in
            // it: near the whole, it was working; far below, without any switch, the
            // machine (a virtual one) did not run it.
            double longestMs = 0, longestCpuMs = 0;
        };
        Slow slow;
        auto loop = [&](int ms, const std::function<void()>& during) {
            std::atomic<bool> stop{false};
            std::vector<double> took;
            took.reserve(200000);
            slow = {};
            std::thread requests([&] {
                rusage before{}, after{};
                while (!stop) {
                    QElapsedTimer one;
                    getrusage(RUSAGE_THREAD, &before);
                    const qint64 cpuBefore = threadCpuNs();
                    one.start();
                    cache.answer(store.snapshot(), Language::Turkish, Theme{}, {}, {});
                    const double t = one.nsecsElapsed() / 1e6;
                    getrusage(RUSAGE_THREAD, &after);
                    took.push_back(t);
                    if (t > slow.longestMs) {
                        slow.longestMs = t;
                        slow.longestCpuMs = (threadCpuNs() - cpuBefore) / 1e6;
                    }
                    if (after.ru_nvcsw != before.ru_nvcsw) {
                        ++slow.slept;
                        slow.waitedMs = std::max(slow.waitedMs, t);
                    } else if (after.ru_nivcsw != before.ru_nivcsw) {
                        ++slow.preempted;
                        slow.preemptedMs = std::max(slow.preemptedMs, t);
                    }
                }
            });
            QElapsedTimer span;
            span.start();
            during();
            QThread::msleep(std::max<qint64>(20, ms - span.elapsed()));
            stop = true;
            requests.join();
            std::sort(took.begin(), took.end());
            return took;
        };
        double reload = 0;
        const auto with = loop(0, [&] {
            write(2);
            QElapsedTimer r;
            r.start();
            store.snapshot();
            store.waitIdle(60000);
            reload = r.nsecsElapsed() / 1e6;
        });
        const Slow withSlow = slow;
        const auto without = loop(int(reload) + 20, [] {});
        auto at = [](const std::vector<double>& v, double q) {
            return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
        };
        auto say = [](const char* what, const std::vector<double>& v, const Slow& s, auto at) {
            std::printf("  %s: %zu, p99 %.3f ms, p99.9 %.3f ms, max %.3f ms (its processor "
                        "time %.1f ms)\n"
                        "    slept (blocked): %zu, longest %.3f ms; only preempted: %zu, longest "
                        "%.3f ms\n",
                        what, v.size(), at(v, 0.99), at(v, 0.999), v.empty() ? 0 : v.back(),
                        s.longestCpuMs, s.slept, s.waitedMs, s.preempted, s.preemptedMs);
        };
        std::printf("reload (read + menus built) %.1f ms (in process)\n", reload);
        say("requests during it", with, withSlow, at);
        say("the same without a reload", without, slow, at);
    }

    // A guide for the same channels: six hours of half-hour programmes each.
    {
        const QString guidePath = dir.filePath(QStringLiteral("guide.xml"));
        QFile f(guidePath);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const qint64 start = QDateTime::currentMSecsSinceEpoch() / 1800000 * 1800000 - 3600000;
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n");
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < 12; ++k) {
                auto at = [](qint64 ms) {
                    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
                               .toString(QStringLiteral("yyyyMMddHHmmss"))
                               .toUtf8() +
                           " +0000";
                };
                f.write("<programme start=\"" + at(start + k * 1800000LL) + "\" stop=\"" +
                        at(start + (k + 1) * 1800000LL) + "\" channel=\"ch" +
                        QByteArray::number(i) + ".tr\"><title lang=\"tr\">Program " +
                        QByteArray::number(k) + "</title><desc>Açıklama</desc></programme>\n");
            }
        }
        f.write("</tv>\n");
        f.close();
        QElapsedTimer g;
        g.start();
        const auto r =
            Guide::load(guidePath, Guide::windowAround(QDateTime::currentMSecsSinceEpoch()));
        std::printf("guide %.1f MB (%d x 12 programmes, plain) read in %.0f ms, %lld channels\n",
                    QFileInfo(guidePath).size() / 1e6, count, g.nsecsElapsed() / 1e6,
                    static_cast<long long>(r.programmes.size()));
    }

    auto options = ServerOptions::defaults();
    options.playlistFile = path;
    options.log = [](const QString&) {};
    EmbeddedServer server;
    if (!server.start(options, EmbeddedServer::Access::Open))
        return;
    const quint16 port = server.port();
    const QByteArray menu = "/zavrek_tr_v3/menu4.asp";
    qint64 bytes = 0;
    const double first = timedGet(port, menu, {}, &bytes);
    std::printf("%-44s %7.2f ms, %lld bytes\n", "first menu (build) over loopback", first,
                static_cast<long long>(bytes));
    std::vector<double> kept, notModified, small;
    for (int i = 0; i < 200; ++i)
        kept.push_back(timedGet(port, menu, {}));
    summary("kept menu over loopback", kept);
    // The tag of the kept page, as a client would send it back.
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    s.waitForConnected(3000);
    s.write("GET " + menu + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
            "\r\nConnection: close\r\n\r\n");
    QByteArray head;
    while (!head.contains("\r\n\r\n") && s.waitForReadyRead(3000))
        head += s.readAll();
    const auto at = head.toLower().indexOf("etag:");
    const QByteArray etag = head.mid(at + 5, head.indexOf('\r', at) - at - 5).trimmed();
    for (int i = 0; i < 200; ++i)
        notModified.push_back(timedGet(port, menu, "If-None-Match: " + etag + "\r\n"));
    summary("menu 304 over loopback", notModified);
    measure("kept menu, 8 clients", port, menu, {}, 8, 50);

    // A reload: requests go on while the changed list is read and its menu built.
    std::atomic<bool> done{false};
    std::vector<double> during;
    std::thread client([&] {
        while (!done)
            during.push_back(timedGet(port, menu, {}));
    });
    QThread::msleep(50);
    write(1);
    QElapsedTimer t;
    t.start();
    // Done when the new list shows in the menu.
    while (t.elapsed() < 30000) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), port);
        probe.waitForConnected(3000);
        probe.write("GET /wmp_player2.asp?url=ch0.tr HTTP/1.1\r\nHost: 127.0.0.1:" +
                    QByteArray::number(port) +
                    "\r\nConnection: "
                    "close\r\n\r\n");
        QByteArray answer;
        while (probe.waitForReadyRead(3000))
            answer += probe.readAll();
        if (answer.contains("v1"))
            break;
        QThread::msleep(5);
    }
    const double reload = t.nsecsElapsed() / 1e6;
    QThread::msleep(50);
    done = true;
    client.join();
    std::printf("reload until the new list shows: %.0f ms\n", reload);
    if (!during.empty())
        summary("menu requests during the reload", during);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // "menu": only the figures of the menu with 5,000 channels.
    if (argc > 1 && QByteArray(argv[1]) == "menu") {
        menuFigures(5000);
        return 0;
    }
    EmbeddedServer server;
    if (!server.start(ServerOptions::defaults(), EmbeddedServer::Access::Open)) {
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
    server.stop();
    menuFigures(5000);
    menuFigures(50000);
    return 0;
}
