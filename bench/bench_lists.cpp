// Provider-sized lists: a 50,000-channel playlist and a 100 MB XMLTV guide (7 days
// of 2,000 channels), generated into a temporary folder and served by the
// standalone server. Prints the time to read both, the server's peak memory, the
// menu's size on the wire (gzip and plain), the time from the start of the menu's
// navigation to its first channel row painted in the real engine (median of 5,
// each without a cache), and the time from a key press in the search to the
// updated list (median).
//
//   xvfb-run -a build/bench/bench_lists [CHANNELS] [GUIDE_MB]

#include "panes/ui/webengineenvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Flushes after each line so progress appears at once, even when output is piped as under
// xvfb-run.
void say(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Takes a copy and sorts it; an even count averages the middle two, so {3, 1, 4, 2} gives 2.5, and
// an empty list gives -1.
double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each QTest::qWait spins the event loop for 20 ms, which lets page loads, sockets and script
// callbacks progress between checks; returns false once timeoutMs is passed.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Channel i's guide id: the first 2,000 channels have a guide.
QString guideId(int i)
{
    // The playlist and the guide both use this, so channels 0 to 1,999 ("kanal0.tr" onward) have a
    // guide and the rest do not.
    return QStringLiteral("kanal%1.tr").arg(i);
}

bool writePlaylist(const QString& path, int channels)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("#EXTM3U\n");
    static const char* const words[] = {"Haber", "Spor", "Sinema", "Belgesel", "Müzik",
                                        "Çocuk", "Dizi", "Yerel",  "Ulusal",   "Şehir"};
    QByteArray chunk;
    for (int i = 0; i < channels; ++i) {
        // Provider lists: a group per country and theme, logos on a picture host,
        // stream addresses with the account in their path.
        const QByteArray group =
            QByteArray("TR | ") + words[(i / 7) % 10] + ' ' + QByteArray::number(i % 250);
        // For i = 12: group "TR | Spor 12" (words[(12 / 7) % 10]), name "TR: Sinema Kanal 12 HD"
        // (words[12 % 10]), and an address ending in 100012.ts.
        chunk += "#EXTINF:-1 tvg-id=\"" + guideId(i).toUtf8() + "\" tvg-name=\"Kanal " +
                 QByteArray::number(i) + "\" tvg-logo=\"http://picon.provider.example/logos/" +
                 QByteArray::number(i) + ".png\" group-title=\"" + group +
                 "\",TR: " + words[i % 10] + " Kanal " + QByteArray::number(i) + " HD\n" +
                 "http://line.provider.example:8080/live/kullanici/parola/" +
                 QByteArray::number(100000 + i) + ".ts\n";
        // Writes in pieces of about 1 MiB, so file calls stay few and the buffer stays bounded.
        if (chunk.size() > 1 << 20) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    return true;
}

// XMLTV of `channels` channels over 7 days, filled with descriptions up to about
// `megabytes`.
bool writeGuide(const QString& path, int channels, int megabytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"bench\">\n");
    for (int c = 0; c < channels; ++c)
        f.write("<channel id=\"" + guideId(c).toUtf8() + "\"><display-name>Kanal " +
                QByteArray::number(c) + "</display-name></channel>\n");
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600 * 6);
    // Six hours back, rounded down to the hour in UTC: at 14:37 the guide starts at 08:00.
    const QDateTime from(start.date(), QTime(start.time().hour(), 0), Qt::UTC);
    const int perDay = 48; // half an hour each
    const qint64 programmes = qint64(channels) * perDay * 7;
    // With 100 MB over 2,000 channels, 104,857,600 / 672,000 gives 156 bytes per programme, below
    // 190, so at the defaults the filler is empty and the size comes from the markup alone.
    const qint64 bytesEach = qint64(megabytes) * 1024 * 1024 / std::max<qint64>(1, programmes);
    // The filler is what remains after 190 bytes counted for each programme's markup, and is never
    // negative.
    const QByteArray filler(std::max<qint64>(0, bytesEach - 190), 'x');
    QByteArray chunk;
    for (int c = 0; c < channels; ++c) {
        const QByteArray id = guideId(c).toUtf8();
        for (int p = 0; p < perDay * 7; ++p) {
            const QDateTime a = from.addSecs(qint64(p) * 1800);
            const QDateTime b = a.addSecs(1800);
            chunk += "<programme start=\"" +
                     a.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000\" stop=\"" +
                     b.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
                     " +0000\" channel=\"" + id + "\"><title lang=\"tr\">Program " +
                     QByteArray::number(p) + "</title><desc lang=\"tr\">" + filler +
                     "</desc></programme>\n";
            if (chunk.size() > 1 << 20) {
                f.write(chunk);
                chunk.clear();
            }
        }
    }
    // The closing tag joins the last partial chunk, so one write finishes the file.
    chunk += "</tv>\n";
    f.write(chunk);
    return true;
}

// A status of 0 means no connection within 3 s, or no end of headers in what arrived.
struct Reply
{
    int status = 0;
    QByteArray headers;
    qint64 bodyBytes = 0;
};

// One GET over a fresh connection; the body is counted, not kept.
Reply get(quint16 port, const QByteArray& target, const QByteArray& extra = {})
{
    Reply r;
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(3000))
        return r;
    s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
            "\r\nConnection: close\r\n" + extra + "\r\n");
    QByteArray data;
    // After the server closes, waitForReadyRead fails but the state is no longer connected, so the
    // loop drains what is buffered; it breaks only on 10 s of silence on an open connection.
    while (s.state() == QAbstractSocket::ConnectedState || s.bytesAvailable()) {
        if (!s.waitForReadyRead(10000) && s.state() == QAbstractSocket::ConnectedState)
            break;
        data += s.readAll();
    }
    const auto end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return r;
    r.headers = data.left(end);
    // Bytes 9 to 11 of "HTTP/1.1 200 OK" are "200".
    r.status = data.mid(9, 3).toInt();
    // Counts everything after the blank line as sent, so a gzip answer is measured compressed.
    r.bodyBytes = data.size() - end - 4;
    return r;
}

// Reads the VmHWM line of the given process, "VmHWM:   123456 kB" giving 123456; -1 if the process
// is gone or the line is missing.
qint64 peakKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

QVariant js(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    waitUntil([&] { return done; }, 20000);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    // Non-numbers read as 0 and are raised to the floors: at least 10 channels and 1 MB of guide;
    // the guide never covers more than 2,000 channels or more than the list has.
    const int channels = argc > 1 ? std::max(10, atoi(argv[1])) : 50000;
    const int guideMb = argc > 2 ? std::max(1, atoi(argv[2])) : 100;
    const int guideChannels = std::min(channels, 2000);

    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("channels.m3u"));
    const QString guide = dir.filePath(QStringLiteral("guide.xml"));
    if (!writePlaylist(list, channels) || !writeGuide(guide, guideChannels, guideMb)) {
        say(QStringLiteral("could not write the test lists"));
        return 1;
    }
    say(QStringLiteral("playlist: %1 channels, %2 MB; guide: %3 channels, 7 days, %4 MB")
            .arg(channels)
            .arg(QFileInfo(list).size() / 1048576.0, 0, 'f', 1)
            .arg(guideChannels)
            .arg(QFileInfo(guide).size() / 1048576.0, 0, 'f', 1));

    quint16 port = 0;
    {
        // Listening on port 0 lets the system pick a free port; the probe closes at the end of the
        // block so the server can take it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server binary is found beside the bench's folder: build/bench/../server/zavrek-server.
    const QString binary =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../server/zavrek-server");
    QElapsedTimer reading;
    // Started before the process, so the reading time includes the server's launch.
    reading.start();
    server.start(binary, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                          QStringLiteral("--playlist"), list, QStringLiteral("--guide"), guide});
    if (!server.waitForStarted(5000)) {
        say(QStringLiteral("could not start %1").arg(binary));
        return 1;
    }
    const QByteArray base = QByteArray("/zavrek_tr_v3/menu4.asp");
    // Read: the menu names the last channel, and the guide answers for the first.
    const bool ready = waitUntil(
        [&] {
            const Reply r = get(port, "/guide/now.json?ids=" + guideId(0).toUtf8());
            // Ready when the guide answers for kanal0.tr with a body over 40 bytes; polling goes
            // on for up to 600,000 ms, ten minutes.
            return r.status == 200 && r.bodyBytes > 40;
        },
        600000);
    const double readSeconds = reading.elapsed() / 1000.0;
    if (!ready) {
        say(QStringLiteral("the server did not read the guide in time"));
        return 1;
    }
    say(QStringLiteral("time to read the list and the guide: %1 s").arg(readSeconds, 0, 'f', 2));

    QElapsedTimer answering;
    answering.start();
    const Reply plain = get(port, base);
    // restart() returns the time so far and starts again, so each of the three requests is timed
    // alone; the third repeats the second to see a kept compressed answer.
    const qint64 plainMs = answering.restart();
    const Reply packed = get(port, base, "Accept-Encoding: gzip, deflate\r\n");
    const qint64 firstPackedMs = answering.restart();
    get(port, base, "Accept-Encoding: gzip, deflate\r\n");
    const qint64 keptPackedMs = answering.elapsed();
    say(QStringLiteral("menu on the wire: %1 KiB gzip, %2 KiB plain (goal: under 2048 KiB)")
            .arg(packed.bodyBytes / 1024)
            .arg(plain.bodyBytes / 1024));
    say(QStringLiteral("  answered in %1 ms plain, %2 ms compressed the first time, %3 ms kept")
            .arg(plainMs)
            .arg(firstPackedMs)
            .arg(keptPackedMs));
    // The check is a case-sensitive substring of the headers.
    if (!packed.headers.contains("Content-Encoding: gzip"))
        say(QStringLiteral("  (the gzip answer was not compressed)"));

    QList<double> firstScreen;
    QList<double> searchMs;
    for (int run = 0; run < 5; ++run) {
        // A profile of its own each time: nothing cached from the run before.
        QWebEngineProfile profile;
        // Locals are destroyed in reverse, view, then page, then profile, so the page never
        // outlives its profile.
        auto page = std::make_unique<QWebEnginePage>(&profile);
        QWebEngineView view;
        view.setPage(page.get());
        view.resize(295, 353);
        view.show();
        bool loaded = false;
        // loadFinished marks the load done whether it succeeded or not.
        QObject::connect(page.get(), &QWebEnginePage::loadFinished, [&] { loaded = true; });
        page->load(
            QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port) + QString::fromLatin1(base)));
        if (!waitUntil([&] { return loaded; }, 60000)) {
            say(QStringLiteral("the menu did not load"));
            return 1;
        }
        // The mark's startTime is in ms from the page's navigation start; until the page sets it
        // the script returns -1, and a run where it never appears adds -1 to the median.
        const QString mark =
            QStringLiteral("(function(){var m=performance.getEntriesByName('zavrek-menu-rows');"
                           "return m.length?m[0].startTime:-1;})()");
        double at = -1;
        waitUntil(
            [&] {
                at = js(page.get(), mark).toDouble();
                return at >= 0;
            },
            20000);
        firstScreen << at;

        // Key presses into the search, each timed from the key's event to the
        // frame after the list was drawn again.
        js(page.get(),
           QStringLiteral("window.benchTimes=[];var q=document.getElementById('q');q.focus();"
                          "q.addEventListener('keydown',function(e){window.benchKey=e.timeStamp;});"
                          "q.addEventListener('input',function(){var k=window.benchKey;"
                          "requestAnimationFrame(function(){"
                          "window.benchTimes.push(performance.now()-k);});});true"));
        // Keys must reach the view's focus proxy, the widget the engine draws into, so focus is
        // given and awaited before typing.
        view.setFocus();
        waitUntil([&] { return view.focusProxy() && view.focusProxy()->hasFocus(); }, 5000);
        // Ten characters, space included, so each run should add ten timings, fifty in all.
        const QString typed = QStringLiteral("kanal 4999");
        for (const QChar c : typed) {
            QTest::keyClick(view.focusProxy(), c.toLatin1());
            // 60 ms between keys keeps each key's frame separate from the next key.
            QTest::qWait(60);
        }
        // If some keys produce no timing, this waits the full 10 s and then takes the timings
        // there are.
        waitUntil(
            [&] {
                return js(page.get(), QStringLiteral("window.benchTimes.length")).toInt() >=
                       typed.size();
            },
            10000);
        for (const QVariant& v : js(page.get(), QStringLiteral("window.benchTimes")).toList())
            searchMs << v.toDouble();
        // Only the first run measures the channel requests and the row counts.
        if (run == 0) {
            // The program's channel keys: each request's answer, timed in the page.
            const QString timed = QStringLiteral(
                "(function(){var ms=-1,t=performance.now();"
                "document.addEventListener('zavrek-channel-answer',function(){"
                "ms=performance.now()-t;},{once:true});"
                "document.dispatchEvent(new CustomEvent('zavrek-channel-request',{detail:%1}));"
                "return ms;})()");
            QStringList answers;
            for (const char* request : {R"({"op":"step","delta":1,"from":"kanal49999.tr"})",
                                        R"({"op":"tune","number":49999,"from":"kanal0.tr"})",
                                        R"({"op":"lookup","number":49998,"from":"kanal0.tr"})",
                                        R"({"op":"describe","id":"kanal1.tr"})"}) {
                const QString text = QString::fromLatin1(request);
                // The request is passed as a single-quoted string literal, which works since none
                // of the four holds a single quote.
                const double ms =
                    js(page.get(), timed.arg(QStringLiteral("'") + text + QStringLiteral("'")))
                        .toDouble();
                // Splitting at quotes, section 3 is the op's value: "step", "tune", "lookup",
                // "describe".
                answers << QStringLiteral("%1 %2 ms")
                               .arg(text.section(u'"', 3, 3))
                               .arg(ms < 0 ? QStringLiteral("(later)")
                                           : QString::number(ms, 'f', 1));
            }
            say(QStringLiteral("  channel switching answers: %1")
                    .arg(answers.join(QStringLiteral(", "))));
            // Both counts are taken after the search text was typed.
            say(QStringLiteral("  rows in the document: %1; matches for \"%2\": %3")
                    .arg(js(page.get(), QStringLiteral("document.querySelectorAll('.row').length"))
                             .toInt())
                    .arg(typed)
                    .arg(
                        js(page.get(), QStringLiteral("document.querySelectorAll('.row:not(.mine)')"
                                                      ".length"))
                            .toInt()));
        }
    }
    QStringList runs;
    for (double v : firstScreen)
        runs << QString::number(v, 'f', 0);
    // Runs whose mark never appeared count as -1 in this median.
    say(QStringLiteral("menu's first screen: %1 ms median of 5 (%2) (goal: under 1000 ms)")
            .arg(median(firstScreen), 0, 'f', 0)
            .arg(runs.join(QStringLiteral(", "))));
    say(QStringLiteral("search, key press to updated list: %1 ms median of %2 (max %3) "
                       "(goal: under 100 ms)")
            .arg(median(searchMs), 0, 'f', 1)
            .arg(searchMs.size())
            .arg(searchMs.isEmpty() ? 0 : *std::max_element(searchMs.begin(), searchMs.end()), 0,
                 'f', 1));
    // Read before the server is stopped, since its /proc entry goes with it.
    say(QStringLiteral("server's peak memory (VmHWM): %1 MiB (goal: under 300 MiB)")
            .arg(peakKiB(server.processId()) / 1024.0, 0, 'f', 1));
    server.terminate();
    // Stops the server politely, kills it after 5 s, then waits again so it is reaped.
    if (!server.waitForFinished(5000))
        server.kill();
    server.waitForFinished(5000);
    return 0;
}
