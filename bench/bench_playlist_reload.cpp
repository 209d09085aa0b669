// What a playlist edit costs the reference server: reading and parsing the whole
// file again, at the sizes operators run (5,000 channels) and ten times that.

#include "content/playlist.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using zavrek::server::Playlist;

namespace {

// Builds the whole file in memory: one #EXTINF line per channel with id, number, logo and group
// attributes and a title with non-ASCII letters, then its URL; groups hold 250 channels each, so
// channel 250 is in "Grup 1" and channel 251 in "Grup 2".
QByteArray makePlaylist(int channels)
{
    QByteArray out = "#EXTM3U\n";
    for (int i = 1; i <= channels; ++i) {
        out += "#EXTINF:-1 tvg-id=\"kanal." + QByteArray::number(i) + "\" tvg-chno=\"" +
               QByteArray::number(i) + "\" tvg-logo=\"https://logo.example/" +
               QByteArray::number(i) + ".png\" group-title=\"Grup " +
               QByteArray::number((i - 1) / 250 + 1) + "\",Kanal " + QByteArray::number(i) +
               " Şehir Yayını\n";
        // Every tenth channel gets an #EXTVLCOPT line between its #EXTINF and its URL, so the
        // parser also meets option lines.
        if (i % 10 == 0)
            out += "#EXTVLCOPT:http-user-agent=Mozilla/5.0\n";
        out += "https://stream.example/live/" + QByteArray::number(i) + "/index.m3u8\n";
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("playlist reload (read + parse), median of 5\n");
    std::printf("%10s %12s %10s %12s\n", "channels", "bytes", "ms", "channels read");
    for (const int n : {5000, 50000}) {
        const QString path = dir.filePath(QStringLiteral("list-%1.m3u").arg(n));
        const QByteArray bytes = makePlaylist(n);
        QFile f(path);
        // A short write stops the run with exit code 1 rather than timing a cut-off file.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
        f.close();
        std::vector<double> times;
        qsizetype read = 0;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            const auto result = Playlist::load(path);
            times.push_back(t.nsecsElapsed() / 1e6);
            // Only the last run's count is kept; -1 marks a result the parser flagged as not
            // usable, printed as "(refused)".
            read = result.usable ? result.channels.size() : -1;
        }
        // After sorting the five times, times[2] is the median.
        std::sort(times.begin(), times.end());
        std::printf("%10d %12lld %10.1f %12lld%s\n", n, static_cast<long long>(bytes.size()),
                    times[2], static_cast<long long>(read), read < 0 ? "  (refused)" : "");
    }
    return 0;
}
