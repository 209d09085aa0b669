// What the whole program costs while a channel plays, against a one-window web view
// on the same player page. Run by hand on an X server, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_playback_cost [CHANNEL-ID]
//       [--render software|gpu|auto] [--tv-only]
// (default channel: zavrek.canli, the HLS channel of the default list; --render is
// handed to the program, so the GPU and the software path can be measured side by side).
//
// The driver starts, one after the other, child processes of this same program:
//   --program CHANNEL   the real program (ZavrekApp) on its embedded server; idle
//                       with the start pages, then playing CHANNEL picked in the menu;
//   --reference URL     a minimal QWebEngineView window on the player page, Qt's
//                       defaults; with --software also on the software path.
//   --tv BASE CHANNEL   the real program on the content server BASE, CHANNEL
//                       (1280x720 H.264) picked in the menu and played in the
//                       full-screen window; compared with a one-window view of the
//                       same full-screen page at the screen's size and with mpv on
//                       the same stream (when installed). For the TV-size row run
//                       it on a 1920x1080 screen: -s "-screen 0 1920x1080x24".
// For each it prints whole-tree CPU (100 = one core) and PSS over the sample,
// the main thread's share, the ratio to the reference, the rendering path and the
// times from process start to the window's first paint and the menu's (the
// reference: its page's) first paint. CPU on a shared machine is noisy: compare
// the ratios of one run, and repeat.

#include "app/ui/mainwindow.h"
#include "app/ui/zavrekapp.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"
#include "playback/ui/fullscreenwindow.h"
#include "proctree.h"
#include "support/e2epages.h"

#include "service/embeddedserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

namespace {

using namespace proctree;

constexpr int kSampleMs = 20000;
// Idle work comes in rounds (a banner turn every 10 s, a ticker message every 9 s,
// the announcement poll every 59 s): the idle sample spans one whole poll round so
// that each counts in its real share.
constexpr int kIdleSampleMs = 60000;
constexpr int kSettleMs = 4000;
// Idle means after the start's one-off work: the menu's guide request, the first
// ticker messages, the first announcement poll and the pages' first paints of
// their lazily loaded pictures take the first 15-20 s.
constexpr int kIdleSettleMs = 20000;

void say(const QString& line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double mediaTime(QWebEnginePage* page)
{
    return runJs(page, QStringLiteral("(function(){var m=document.querySelector('video,audio');"
                                      "return m?m.currentTime:0;})()"))
        .toDouble();
}

// ---- the measured side: marks of the first paints ------------------------------

// Prints "mark window" on the first paint of the window, and "mark NAME" once the
// page's first load has finished and its view has been painted since it started.
class PaintMarks final : public QObject
{
public:
    // By name: the program paints its window inside start(), before it hands the
    // window out.
    void watchWindowNamed(const QString& name) { m_windowName = name; }
    void watchPage(QWebEngineView* view, const QString& name)
    {
        m_view = view;
        m_pageMark = name;
        connect(view->page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
            if (!ok || m_pageLoaded)
                return;
            m_pageLoaded = true;
            // Painted while its last pieces loaded: loaded and on screen now.
            if (m_pagePaintedEarly)
                pagePainted();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        const bool ofWindow =
            !m_windowName.isEmpty() && widget->window()->objectName() == m_windowName;
        if (!m_windowPainted && ofWindow) {
            m_windowPainted = true;
            say(QStringLiteral("mark window"));
        }
        if (m_view && (widget == m_view || m_view->isAncestorOf(widget))) {
            if (m_pageLoaded)
                pagePainted();
            else
                m_pagePaintedEarly = true;
        }
        return false;
    }

private:
    void pagePainted()
    {
        if (m_pagePainted)
            return;
        m_pagePainted = true;
        say(QStringLiteral("mark ") + m_pageMark);
    }

    QString m_windowName;
    QWebEngineView* m_view = nullptr;
    QString m_pageMark;
    bool m_pageLoaded = false;
    bool m_windowPainted = false;
    bool m_pagePainted = false;
    bool m_pagePaintedEarly = false;
};

QString stdinLine()
{
    char buffer[256];
    if (!std::fgets(buffer, sizeof buffer, stdin))
        return {};
    return QString::fromUtf8(buffer).trimmed();
}

int runProgram(QApplication& app, const QString& channel, const QString& render)
{
    PaintMarks marks;
    app.installEventFilter(&marks);
    QTemporaryDir home;
    ZavrekApp::Options options;
    options.home = home.path();
    options.render = render;
    ZavrekApp zavrek(options);
    marks.watchWindowNamed(QStringLiteral("MainWindow"));
    if (!zavrek.start()) {
        say(QStringLiteral("error ") + zavrek.errorText());
        return 1;
    }
    MainWindow* window = zavrek.mainWindow();
    WebEnginePane* menu = window->webPane(PaneId::Menu);
    marks.watchPage(menu->view(), QStringLiteral("menu"));
    say(QStringLiteral("path %1 (%2)")
            .arg(RenderPath::name(zavrek.renderPath().kind), zavrek.renderPath().reason));
    if (!waitForMenu(menu, 60000)) {
        say(QStringLiteral("error the menu shows no channels"));
        return 1;
    }
    pause(kIdleSettleMs);
    say(QStringLiteral("idle"));

    // The driver says when to play; reading stdin blocks, so it is read on a thread.
    QString command;
    std::unique_ptr<QThread> reader(QThread::create([&] { command = stdinLine(); }));
    reader->start();
    waitFor([&] { return reader->isFinished(); }, 120000);
    if (command != QLatin1String("play"))
        return 0;

    const QString script =
        QStringLiteral("(function(){var b=document.querySelector('.ch[data-id=\"%1\"]');"
                       "if(!b)return false;b.click();return true;})()")
            .arg(channel);
    if (!runJs(menu->view()->page(), script).toBool()) {
        say(QStringLiteral("error no channel ") + channel);
        return 1;
    }
    WebEnginePane* player = window->webPane(PaneId::Player);
    if (!waitFor([&] { return mediaTime(player->view()->page()) > 0.2; }, 60000)) {
        say(QStringLiteral("error the channel does not play"));
        return 1;
    }
    say(QStringLiteral("playing ") + player->locationUrl());
    return QApplication::exec();
}

// The program on another content server, the channel in its full-screen window.
int runTv(const QString& base, const QString& channel)
{
    QTemporaryDir home;
    ZavrekApp::Options options;
    options.home = home.path();
    options.cli.content = base;
    ZavrekApp zavrek(options);
    if (!zavrek.start()) {
        say(QStringLiteral("error ") + zavrek.errorText());
        return 1;
    }
    MainWindow* window = zavrek.mainWindow();
    WebEnginePane* menu = window->webPane(PaneId::Menu);
    if (!waitForMenu(menu, 60000) || !clickChannel(menu, channel)) {
        say(QStringLiteral("error no channel ") + channel);
        return 1;
    }
    if (!waitFor([&] { return window->fullScreenButton()->isVisible(); }, 60000)) {
        say(QStringLiteral("error no full-screen button"));
        return 1;
    }
    window->fullScreenButton()->click();
    FullScreenWindow* full = nullptr;
    if (!waitFor([&] { return (full = fullScreenWindow()) != nullptr; }, 20000) ||
        !waitFor([&] { return mediaTime(full->webPane()->view()->page()) > 0.2; }, 60000)) {
        say(QStringLiteral("error the full-screen window does not play"));
        return 1;
    }
    say(QStringLiteral("size %1x%2").arg(full->width()).arg(full->height()));
    say(QStringLiteral("playing ") + full->webPane()->locationUrl());
    return QApplication::exec();
}

int runReference(QApplication& app, const QString& url, const QSize& size = QSize(842, 631))
{
    PaintMarks marks;
    app.installEventFilter(&marks);
    QWebEngineView view;
    view.resize(size);
    view.setObjectName(QStringLiteral("reference"));
    marks.watchWindowNamed(view.objectName());
    marks.watchPage(&view, QStringLiteral("page"));
    view.page()->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    view.load(QUrl(url));
    view.show();
    const bool software = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--disable-gpu");
    say(QStringLiteral("path %1").arg(software ? QStringLiteral("software (forced)")
                                               : QStringLiteral("Qt defaults")));
    if (!waitFor([&] { return mediaTime(view.page()) > 0.2; }, 60000)) {
        say(QStringLiteral("error the page does not play"));
        return 1;
    }
    say(QStringLiteral("playing ") + url);
    return QApplication::exec();
}

// ---- the driver: whole-tree figures from /proc ---------------------------------

struct Sample
{
    double cpu = 0;        // percent of one core, whole tree
    double mainThread = 0; // percent of one core, the root's main thread
    double pssMb = 0;
};

Sample measure(qint64 root, int sampleMs = kSampleMs)
{
    const double hz = double(sysconf(_SC_CLK_TCK));
    const QString mainTask = QStringLiteral("/proc/%1/task/%1/stat").arg(root);
    const QHash<qint64, qint64> before = treeTicks(root);
    const qint64 mainBefore = readStat(mainTask).value_or(ProcStat{}).ticks;
    QElapsedTimer clock;
    clock.start();
    double pss = 0;
    int pssSamples = 0;
    while (clock.elapsed() < sampleMs) {
        pause(sampleMs / 4);
        pss += double(treePssKb(root));
        ++pssSamples;
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    const QHash<qint64, qint64> after = treeTicks(root);
    qint64 used = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        used += it.value() - before.value(it.key(), 0);
    const qint64 mainAfter = readStat(mainTask).value_or(ProcStat{}).ticks;
    Sample s;
    s.cpu = 100.0 * double(used) / hz / seconds;
    s.mainThread = 100.0 * double(mainAfter - mainBefore) / hz / seconds;
    s.pssMb = pss / pssSamples / 1024.0;
    return s;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 2)
                                       : QString();
}

// A child of this program in one of the measured roles, its lines timed from its start.
class Child
{
public:
    Child(const QStringList& args, const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardOutput);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                m_lines.insert(line.section(' ', 0, 1), line);
                m_lines.insert(line.section(' ', 0, 0), line);
                m_times.insert(line.section(' ', 0, 1), m_clock.elapsed());
                m_times.insert(line.section(' ', 0, 0), m_clock.elapsed());
            }
        });
        m_clock.start();
        m_process.start(QCoreApplication::applicationFilePath(), args);
        m_process.waitForStarted();
    }
    ~Child()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    qint64 pid() const { return m_process.processId(); }
    // Waits for a line starting with `key` (first word, or first two words).
    bool await(const QString& key, int timeoutMs)
    {
        return waitFor(
                   [&] {
                       return m_lines.contains(key) || m_lines.contains(QStringLiteral("error")) ||
                              m_process.state() == QProcess::NotRunning;
                   },
                   timeoutMs) &&
               m_lines.contains(key);
    }
    QString line(const QString& key) const { return m_lines.value(key); }
    qint64 time(const QString& key) const { return m_times.value(key, -1); }
    void send(const QByteArray& line) { m_process.write(line + '\n'); }
    QString failure()
    {
        return m_lines.value(QStringLiteral("error"),
                             QStringLiteral("child ended: ") + m_process.readAllStandardError());
    }

private:
    QProcess m_process;
    QElapsedTimer m_clock;
    QHash<QString, QString> m_lines;
    QHash<QString, qint64> m_times;
};

QString figures(const Sample& s)
{
    return QStringLiteral("CPU %1 %  main thread %2 %  PSS %3 MB")
        .arg(s.cpu, 6, 'f', 1)
        .arg(s.mainThread, 5, 'f', 1)
        .arg(s.pssMb, 5, 'f', 0);
}

// A 1280x720 H.264/AAC recording as HLS (the page plays it over and over), made
// with ffmpeg in `folder`; the playlist names it. Empty on failure.
QString makeTvChannel(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/media/tv"));
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(folder + QStringLiteral("/media/tv"));
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-loglevel",
                                            "error",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "testsrc2=size=1280x720:rate=25",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "sine=frequency=440",
                                            "-t",
                                            "20",
                                            "-c:v",
                                            "libx264",
                                            "-preset",
                                            "veryfast",
                                            "-b:v",
                                            "2500k",
                                            "-g",
                                            "50",
                                            "-pix_fmt",
                                            "yuv420p",
                                            "-c:a",
                                            "aac",
                                            "-b:a",
                                            "96k",
                                            "-f",
                                            "hls",
                                            "-hls_time",
                                            "2",
                                            "-hls_playlist_type",
                                            "vod",
                                            "index.m3u8"});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0)
        return {};
    const QString list = folder + QStringLiteral("/channels.m3u");
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Two channels: the menu counts as ready from two on.
    file.write("#EXTM3U\n#EXTINF:-1 tvg-id=\"bench.tv\" tvg-chno=\"1\",Bench 720p\n"
               "media/tv/index.m3u8\n"
               "#EXTINF:-1 tvg-id=\"bench.tv2\" tvg-chno=\"2\",Bench 720p 2\n"
               "media/tv/index.m3u8\n");
    return list;
}

// The full-screen window at TV size against one window of that size and mpv.
int driveTv()
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QTemporaryDir folder;
    const QString list = makeTvChannel(folder.path());
    if (list.isEmpty()) {
        say(QStringLiteral("The 720p channel could not be made (ffmpeg)."));
        return 1;
    }
    auto options = zavrek::server::ServerOptions::defaults();
    options.playlistFile = list;
    options.dataDir = folder.path();
    zavrek::server::EmbeddedServer server;
    if (!server.start(options, zavrek::server::EmbeddedServer::Access::Open)) {
        say(QStringLiteral("The reference server does not start."));
        return 1;
    }
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    say(QStringLiteral("TV size: 1280x720 H.264 on a %1x%2 screen%3")
            .arg(screen.width())
            .arg(screen.height())
            .arg(screen == QSize(1920, 1080) ? QString()
                                             : QStringLiteral(" (not 1920x1080: run with "
                                                              "-s \"-screen 0 1920x1080x24\")")));
    Sample program;
    QString fullUrl;
    {
        Child tv({QStringLiteral("--tv"), server.baseUrl(), QStringLiteral("bench.tv")}, env);
        if (!tv.await(QStringLiteral("playing"), 180000)) {
            say(QStringLiteral("program: ") + tv.failure());
            return 1;
        }
        fullUrl = tv.line(QStringLiteral("playing")).section(' ', 1);
        say(QStringLiteral("program's full-screen window: ") +
            tv.line(QStringLiteral("size")).section(' ', 1));
        pause(kSettleMs);
        program = measure(tv.pid());
    }
    Sample reference;
    {
        Child one({QStringLiteral("--reference-size"), fullUrl,
                   QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height())},
                  env);
        if (!one.await(QStringLiteral("playing"), 90000)) {
            say(QStringLiteral("reference: ") + one.failure());
            return 1;
        }
        pause(kSettleMs);
        reference = measure(one.pid());
    }
    say(QStringLiteral("program, full screen:   %1  ratio CPU %2")
            .arg(figures(program))
            .arg(program.cpu / reference.cpu, 0, 'f', 2));
    say(QStringLiteral("one window, same size:  %1").arg(figures(reference)));

    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty()) {
        say(QStringLiteral("mpv: not installed"));
        return 0;
    }
    QProcess player;
    player.start(mpv,
                 {"--no-terminal", "--really-quiet", "--loop-file=inf", "--fs", "--vo=gpu,x11,",
                  "--hwdec=no", server.baseUrl() + "/data/media/tv/index.m3u8"});
    if (!player.waitForStarted(10000)) {
        say(QStringLiteral("mpv: does not start"));
        return 0;
    }
    pause(kSettleMs * 2);
    if (player.state() != QProcess::Running) {
        say(QStringLiteral("mpv: ended early: ") +
            QString::fromUtf8(player.readAllStandardError()));
        return 0;
    }
    const Sample viaMpv = measure(player.processId());
    player.terminate();
    player.waitForFinished(5000);
    say(QStringLiteral("mpv, full screen:       %1  program/mpv CPU %2")
            .arg(figures(viaMpv))
            .arg(program.cpu / viaMpv.cpu, 0, 'f', 2));
    return 0;
}

int drive(const QString& channel, const QString& render)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        say(QStringLiteral("Needs an X server: xvfb-run -a -s \"-screen 0 1280x1024x24\" ..."));
        return 2;
    }
    // The reference windows play from a server of their own, outside the measured trees.
    zavrek::server::EmbeddedServer server;
    if (!server.start(zavrek::server::ServerOptions::defaults(),
                      zavrek::server::EmbeddedServer::Access::Open)) {
        say(QStringLiteral("The reference server does not start."));
        return 1;
    }
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    say(QStringLiteral("load average at start: %1").arg(loadAverage()));

    Sample idle;
    Sample playing;
    QString playerUrl;
    QString programPath;
    qint64 programWindow = -1;
    qint64 programMenu = -1;
    {
        Child program({QStringLiteral("--program"), channel, render}, env);
        if (!program.await(QStringLiteral("idle"), 120000)) {
            say(QStringLiteral("program: ") + program.failure());
            return 1;
        }
        programPath = program.line(QStringLiteral("path")).section(' ', 1);
        programWindow = program.time(QStringLiteral("mark window"));
        programMenu = program.time(QStringLiteral("mark menu"));
        idle = measure(program.pid(), kIdleSampleMs);
        program.send("play");
        if (!program.await(QStringLiteral("playing"), 90000)) {
            say(QStringLiteral("program: ") + program.failure());
            return 1;
        }
        playerUrl = program.line(QStringLiteral("playing")).section(' ', 1);
        pause(kSettleMs);
        playing = measure(program.pid());
    }
    // The same page, from the driver's server.
    const QString path = playerUrl.mid(playerUrl.indexOf(QLatin1Char('/'), 8));
    const QString referenceUrl = server.baseUrl() + path;

    struct Reference
    {
        QString name;
        Sample playing;
        QString path;
        qint64 window = -1;
        qint64 page = -1;
    };
    QList<Reference> references;
    for (const bool software : {false, true}) {
        QProcessEnvironment childEnv = env;
        if (software) {
            childEnv.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                            QStringLiteral("--disable-gpu"));
            childEnv.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        }
        Child reference({QStringLiteral("--reference"), referenceUrl}, childEnv);
        if (!reference.await(QStringLiteral("playing"), 90000)) {
            say(QStringLiteral("reference: ") + reference.failure());
            return 1;
        }
        Reference r;
        r.name = software ? QStringLiteral("one window, software") : QStringLiteral("one window");
        r.path = reference.line(QStringLiteral("path")).section(' ', 1);
        r.window = reference.time(QStringLiteral("mark window"));
        r.page = reference.time(QStringLiteral("mark page"));
        pause(kSettleMs);
        r.playing = measure(reference.pid());
        references << r;
    }

    const Reference& base = references.first();
    say(QStringLiteral("channel %1, player page %2").arg(channel, path));
    say(QStringLiteral("%1 s samples playing, %2 s idle, CPU 100 = one core, whole process trees")
            .arg(kSampleMs / 1000)
            .arg(kIdleSampleMs / 1000));
    say(QStringLiteral("program playing:        %1  ratio CPU %2  PSS %3")
            .arg(figures(playing))
            .arg(playing.cpu / base.playing.cpu, 0, 'f', 2)
            .arg(playing.pssMb / base.playing.pssMb, 0, 'f', 2));
    for (const Reference& r : references)
        say(QStringLiteral("%1 playing: %2").arg(r.name.leftJustified(22), figures(r.playing)));
    say(QStringLiteral("program idle:           %1").arg(figures(idle)));
    say(QStringLiteral("rendering path: program %1; references: %2 / %3")
            .arg(programPath, references[0].path, references[1].path));
    say(QStringLiteral("first paint (ms from start): program window %1, menu %2; one window %3, "
                       "its page %4; window ratio %5")
            .arg(programWindow)
            .arg(programMenu)
            .arg(base.window)
            .arg(base.page)
            .arg(double(programWindow) / double(base.window), 0, 'f', 2));
    const int tv = driveTv();
    say(QStringLiteral("load average at end: %1").arg(loadAverage()));
    return tv;
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray role = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (role == "--program" || role == "--reference" || role == "--tv" ||
        role == "--reference-size") {
        if (role == "--program" || role == "--tv")
            WebEngineEnvironment::prepareProcess();
        else if (::geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QApplication app(argc, argv);
        const QString value = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
        const QString third = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
        if (role == "--tv")
            return runTv(value, third);
        if (role == "--reference-size")
            return runReference(
                app, value, QSize(third.section('x', 0, 0).toInt(), third.section('x', 1).toInt()));
        return role == "--program" ? runProgram(app, value, third) : runReference(app, value);
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype renderAt = args.indexOf(QStringLiteral("--render"));
    const QString render =
        renderAt > 0 && renderAt + 1 < args.size() ? args[renderAt + 1] : QString();
    // The TV-size rows alone.
    if (args.contains(QStringLiteral("--tv-only"))) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            say(QStringLiteral("Needs an X server: xvfb-run -a -s \"-screen 0 1920x1080x24\" ..."));
            return 2;
        }
        return driveTv();
    }
    QString channel = QStringLiteral("zavrek.canli");
    if (args.size() > 1 && !args[1].startsWith(QLatin1String("--")))
        channel = args[1];
    return drive(channel, render);
}
