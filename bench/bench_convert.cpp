// What converting a channel costs on this machine, per kind of channel providers
// send: processor seconds per second of media (the converting helper alone, run
// as fast as it goes), whether that keeps up in real time on the one core a
// conversion may use, the delay before the first converted bytes of a live
// stream, the memory of a conversion's helpers, and what locking a helper in
// (bubblewrap) adds to its start.
//
//   build/bench/bench_convert [seconds]      (default: 20 s of media per channel)

#include "convert/conversion.h"
#include "convert/helperlock.h"
#include "service/embeddedserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "support/mediafixtures.h"

using namespace zavrek;
using namespace zavrek::server;
using convert::Conversion;

namespace {

struct Figures
{
    double cpuPerMediaSecond = 0;
    // Media seconds made per second of wall time, flat out.
    double speed = 0;
    QString end;
    qint64 firstByteMs = -1;
    double residentMiB = 0;
    double liveMediaSeconds = 0;
    double liveWallSeconds = 0;
};

Channel channelAt(const QString& address)
{
    Channel channel;
    channel.url = address;
    return channel;
}

// As fast as the helper goes: how many times real time it makes.
void runFlatOut(const QString& address, Figures& f)
{
    Conversion c(channelAt(address), {});
    QElapsedTimer wall;
    wall.start();
    while (!c.isOver())
        c.step(200);
    f.speed = c.mediaSeconds() / std::max(0.001, wall.elapsed() / 1000.0);
    if (c.state() != Conversion::State::Dropped)
        f.end = c.why();
}

// A live stream, as a viewer gets it: the first bytes, memory, real time.
void runLive(const QString& address, int seconds, Figures& f)
{
    Conversion c(channelAt(address), {});
    QElapsedTimer wall;
    wall.start();
    qint64 resident = 0;
    while (!c.isOver() && wall.elapsed() < seconds * 1000) {
        c.step(200);
        resident = std::max(resident, c.residentBytes());
        // Read while the helper still runs: processor time per second of media.
        if (c.mediaSeconds() > 2.0)
            f.cpuPerMediaSecond = c.load();
    }
    f.firstByteMs = c.firstByteMs();
    f.residentMiB = resident / 1048576.0;
    f.liveMediaSeconds = c.mediaSeconds();
    f.liveWallSeconds = wall.elapsed() / 1000.0;
    if (c.isOver() && f.end.isEmpty())
        f.end = c.why();
}

// Milliseconds from starting `ffmpeg -version` to its end, the middle of `runs`,
// locked in as a conversion's helper is, or started plainly.
double helperStartMs(bool locked, int runs)
{
    QList<double> times;
    const QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-version")};
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        std::unique_ptr<QProcess> p;
        if (locked) {
            p = convert::startHelper(QStringLiteral("ffmpeg"), args);
        } else {
            p = std::make_unique<QProcess>();
            p->start(QStringLiteral("ffmpeg"), args);
        }
        p->waitForFinished(10000);
        times << t.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(6, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    QTemporaryDir dir;
    const QString media = dir.filePath(QStringLiteral("media"));
    QDir().mkpath(media);

    struct Case
    {
        const char* title;
        const char* name;
        QString video, audio;
    };
    const QString sd = QStringLiteral("720x576");
    const QList<Case> cases = {
        {"H.264 576p + AC-3 -> AAC (picture kept)", "ac3", fixturecodec::h264, fixturecodec::ac3},
        {"H.264 576p + E-AC-3 -> AAC (picture kept)", "eac3", fixturecodec::h264,
         fixturecodec::eac3},
        // Interlaced, as SD broadcasts are: the helper deinterlaces.
        {"MPEG-2 576i -> H.264 (sound kept)", "mpeg2",
         fixturecodec::mpeg2 + QStringLiteral(" -flags +ilme+ildct -top 1"), fixturecodec::mp2},
        {"HEVC 576p -> H.264 (sound kept)", "hevc", fixturecodec::hevc, fixturecodec::aac},
    };
    std::printf("making %d s test streams at %s...\n", seconds, qPrintable(sd));
    for (const auto& c : cases) {
        if (mediaFixture(media, QLatin1String(c.name), c.video, c.audio, seconds, sd).isEmpty()) {
            std::fprintf(stderr, "ffmpeg could not make the %s stream\n", c.name);
            return 1;
        }
    }
    auto options = ServerOptions::defaults();
    options.dataDir = dir.path();
    options.playlistFile.clear();
    EmbeddedServer provider;
    if (!provider.start(options, EmbeddedServer::Access::Open))
        return 1;

    const auto& lock = convert::HelperLock::system();
    std::printf("\nhelper lock: %s\n", lock.available() ? "bubblewrap" : qPrintable(lock.why()));
    const double plain = helperStartMs(false, 15), locked = helperStartMs(true, 15);
    std::printf("a helper's start (ffmpeg -version, middle of 15): plain %.1f ms, locked %.1f ms, "
                "the lock adds %.1f ms\n",
                plain, locked, locked - plain);

    std::printf("\n%-44s %12s %10s %12s %10s %12s\n", "channel", "cpu/media s", "flat out",
                "first bytes", "memory", "live");
    for (const auto& c : cases) {
        Figures f;
        const QString base =
            provider.baseUrl() + QStringLiteral("/data/media/") + QLatin1String(c.name);
        runFlatOut(base + QStringLiteral(".ts"), f);
        runLive(base + QStringLiteral(".live.ts"), 12, f);
        std::printf("%-44s %11.1f%% %8.1f x %10lld ms %7.1f MiB %5.1f/%4.1f s%s%s\n", c.title,
                    f.cpuPerMediaSecond * 100, f.speed, qlonglong(f.firstByteMs), f.residentMiB,
                    f.liveMediaSeconds, f.liveWallSeconds, f.end.isEmpty() ? "" : "  ",
                    qPrintable(f.end));
    }
    std::printf("\ncpu/media s: processor time of the converting helper per second of media of a "
                "live stream (100%% = one core);\nflat out: times real time, the whole file as "
                "fast as it goes; first bytes: from the request to the first converted bytes of "
                "a live stream;\nmemory: resident, its helpers; live: media made / wall time "
                "of 12 s live (the provider sends 3 s at once).\n");
    provider.stop();
    return 0;
}
