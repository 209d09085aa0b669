// What a provider-sized list costs the server: 50,000 channels and a 7-day guide
// of 2,000 channels (about 100 MB of XMLTV) named in the list's header. Prints
// the time to read each, the process's peak and final memory, and the slowest
// page request while the list is read again.

#include "service/embeddedserver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

using namespace zavrek;
using namespace zavrek::server;

namespace {

// With the group number derived as (i - 1) / 250 + 1, these 50,000 channels fall into 200 groups,
// "Grup 1" to "Grup 200".
constexpr int kChannels = 50000;
// Only the ids "kanal.1" to "kanal.2000" get programmes, so the remaining 48,000 channels of the
// list have no guide.
constexpr int kGuideChannels = 2000;

bool writeList(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The header names guide.xml with no folder, and main writes the guide under that same name
    // beside the list, so the two are meant to be found together.
    f.write("#EXTM3U x-tvg-url=\"guide.xml\"\n");
    for (int i = 1; i <= kChannels; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Each channel takes two lines, its description and its stream address; for example, i =
        // 250 gives (249 / 250) + 1 = group 1 and i = 251 gives group 2.
        f.write("#EXTINF:-1 tvg-id=\"kanal." + n + "\" tvg-logo=\"https://logo.example/" + n +
                ".png\" group-title=\"Grup " + QByteArray::number((i - 1) / 250 + 1) + "\",Kanal " +
                n + " Şehir Yayını\nhttps://stream.example/live/user/pass/" + n + ".ts\n");
    }
    return true;
}

// Half-hour programmes for a week, from a day ago.
qint64 writeGuide(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"bench\">\n");
    for (int c = 1; c <= kGuideChannels; ++c)
        f.write("<channel id=\"kanal." + QByteArray::number(c) + "\"><display-name>Kanal " +
                QByteArray::number(c) + "</display-name></channel>\n");
    // Rounds now down to a half-hour boundary (1,800,000 ms) and goes back 48 slots, a full day:
    // at 10:47 the guide starts at 10:30 the day before.
    const qint64 start = (QDateTime::currentMSecsSinceEpoch() / 1800000 - 48) * 1800000;
    for (int c = 1; c <= kGuideChannels; ++c) {
        QByteArray block;
        // 7 × 48 = 336 half-hour programmes per channel, 672,000 in the whole guide.
        for (int p = 0; p < 7 * 48; ++p) {
            // at(k) is the k-th slot boundary, so each programme's stop equals the next one's
            // start and the week has no gaps.
            const auto at = [&](int k) {
                return QDateTime::fromMSecsSinceEpoch(start + k * 1800000LL, Qt::UTC)
                    .toString(QStringLiteral("yyyyMMddHHmmss +0000"))
                    .toLatin1();
            };
            block += "<programme start=\"" + at(p) + "\" stop=\"" + at(p + 1) +
                     "\" channel=\"kanal." + QByteArray::number(c) +
                     "\"><title lang=\"tr\">Program " + QByteArray::number(p) +
                     " başlığı</title><desc>Kısa bir anlatım.</desc></programme>\n";
        }
        // One write per channel, about 336 programmes, keeps the number of file calls at 2,000.
        f.write(block);
    }
    f.write("</tv>\n");
    return f.size();
}

// One request over a fresh connection; it returns the raw answer, headers included, or nothing if
// no connection is made within 5 s.
QByteArray get(quint16 port, const QByteArray& target)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(5000))
        return {};
    s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
            "\r\nConnection: close\r\n\r\n");
    QByteArray all;
    // Since the request asks the server to close, the loop ends when it does, or after 30 s
    // without new bytes.
    while (s.waitForReadyRead(30000))
        all += s.readAll();
    return all;
}

// ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MB; it is the process's high-water
// mark and never goes down.
double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const auto fields = f.readAll().split(' ');
    // The second field of statm is resident pages, counted here at 4096 bytes each: 51,200 pages
    // print as 200 MB.
    return fields.value(1).toDouble() * 4096 / (1024 * 1024);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("list.m3u"));
    const QString guide = dir.filePath(QStringLiteral("guide.xml"));
    if (!writeList(list))
        return 1;
    const qint64 guideBytes = writeGuide(guide);
    std::printf("list: %d channels, %lld bytes; guide: %d channels, 7 days, %lld bytes\n",
                kChannels, static_cast<long long>(QFile(list).size()), kGuideChannels,
                static_cast<long long>(guideBytes));
    std::printf("memory before the server: %.0f MB resident\n", residentMb());

    ServerOptions o = ServerOptions::defaults();
    ListSource source;
    source.id = QStringLiteral("bench");
    source.name = QStringLiteral("Bench");
    source.playlist = list;
    o.lists = {source};
    // An empty log handler keeps the server's messages off the output and out of the timings.
    o.log = [](const QString&) {};
    EmbeddedServer server;
    QElapsedTimer t;
    t.start();
    // The timer spans all of start(), so the printed time counts the list's reading only as far as
    // start() does it before returning.
    if (!server.start(o, EmbeddedServer::Access::Open))
        return 1;
    std::printf("list read and shown at start: %lld ms (%d channels)\n",
                static_cast<long long>(t.elapsed()), server.listStatuses().value(0).channels);
    std::printf("memory with the list: %.0f MB resident\n", residentMb());

    t.restart();
    // The guide is read in the background once a page asks for programmes.
    for (;;) {
        const QByteArray answer = get(server.port(), "/guide/now.json");
        // Stops once the answer mentions the first channel, under its bare id or with the source
        // id "bench" before it.
        if (answer.contains("\"kanal.1") || answer.contains("bench.kanal.1\""))
            break;
        if (t.elapsed() > 300000) {
            std::printf("the guide was not read within 5 minutes\n");
            return 1;
        }
        // Polling every 20 ms, plus the request itself, bounds how late the guide's reading is
        // noticed.
        QThread::msleep(20);
    }
    std::printf("guide read: %lld ms\n", static_cast<long long>(t.elapsed()));
    std::printf("memory with both: %.0f MB resident, %.0f MB at the peak\n", residentMb(),
                peakMb());

    // Page requests that look the channel up, with the list at rest and then while
    // it is read again: the difference is what the reading costs them.
    const auto slowestWhile = [&](const std::function<void()>& meanwhile, int* count) {
        // Sends page requests back to back on a second thread while meanwhile() runs on this one;
        // it returns the slowest in ms and stores the count through the pointer.
        std::atomic<bool> done{false};
        qint64 slowest = 0;
        int requests = 0;
        std::thread asker([&] {
            while (!done) {
                QElapsedTimer r;
                r.start();
                get(server.port(), "/wmp_player2.asp?url=bench.kanal.7");
                // Kept in microseconds and divided at return, so the slowest keeps a fractional
                // millisecond; both counters are read only after join.
                slowest = std::max(slowest, r.nsecsElapsed() / 1000);
                ++requests;
            }
        });
        meanwhile();
        done = true;
        asker.join();
        *count = requests;
        return slowest / 1000.0;
    };
    int atRest = 0;
    const double restSlowest = slowestWhile([] { QThread::msleep(2000); }, &atRest);
    std::printf("page requests with the list at rest: %d in 2 s, the slowest %.1f ms\n", atRest,
                restSlowest);
    qint64 reread = 0;
    int during = 0;
    const double duringSlowest = slowestWhile(
        [&] {
            // Cutting the last byte, the final newline, changes the file's size and time, so the
            // server reads it again.
            QFile::resize(list, QFile(list).size() - 1); // a changed file is read again
            const QDateTime before = server.listStatuses().value(0).updated;
            t.restart();
            // Waits, at most 60 s, for the list's updated time to move on from the one taken
            // before the change.
            while (server.listStatuses().value(0).updated == before && t.elapsed() < 60000)
                QThread::msleep(5);
            reread = t.elapsed();
            // Keeps requests going 200 ms more, just after the new list is shown.
            QThread::msleep(200);
        },
        &during);
    std::printf("list read again in the background: noticed and shown within %lld ms; %d page "
                "requests meanwhile, the slowest %.1f ms\n",
                static_cast<long long>(reread), during, duringSlowest);
    std::printf("memory at the end: %.0f MB resident, %.0f MB at the peak\n", residentMb(),
                peakMb());
    return 0;
}
