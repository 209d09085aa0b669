// A long run of the whole program on the real web engine: a channel switch every
// 10 s, a theme step every minute and a new announcement on the server every two
// minutes (the program polls every 59 s and slides a popup in). Prints the whole
// process tree's PSS, its anonymous memory and open file descriptors every
// minute, then the growth after the first five minutes, which is where a leak
// shows. With --detail it also
// prints, 5 s after every switch, each process's PSS split into heap, files and
// shared memory, and the channel that plays, to tell what moves. Run by
// hand:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_soak [--minutes 30] [--detail]
//       [--render software|gpu|auto]

#include "app/ui/mainwindow.h"
#include "app/ui/picturebutton.h"
#include "app/ui/zavrekapp.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"
#include "proctree.h"
#include "support/e2epages.h"

#include "service/embeddedserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <unistd.h>

using namespace zavrek;
using namespace zavrek::server;

namespace {

void say(const QString& line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

bool append(const QString& path, const QString& line)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return f.write((line + u'\n').toUtf8()) > 0;
}

QString mb(qint64 kb)
{
    return QString::number(kb / 1024.0, 'f', 1);
}

// One line per sample: the tree's PSS, then every process by kind and pid with
// its PSS split into anonymous, file-backed and shared memory.
QString detailLine(qint64 root)
{
    QMap<std::pair<QString, qint64>, proctree::PssParts> processes;
    qint64 total = 0;
    for (qint64 pid : proctree::tree(root)) {
        const proctree::PssParts p = proctree::pssParts(pid);
        processes.insert({proctree::processKind(pid), pid}, p);
        total += p.total;
    }
    QString line = QStringLiteral("tree %1").arg(mb(total));
    for (auto it = processes.cbegin(); it != processes.cend(); ++it) {
        const proctree::PssParts& p = it.value();
        line += QStringLiteral(" | %1 %2 %3 (anon %4 file %5 shm %6)")
                    .arg(it.key().first)
                    .arg(it.key().second)
                    .arg(mb(p.total), mb(p.anon), mb(p.file), mb(p.shmem));
    }
    return line;
}

struct Reading
{
    int minute = 0;
    double pssMb = 0;
    double anonMb = 0;
    double mainPssMb = 0;
    qint64 fds = 0;
};

} // namespace

int main(int argc, char** argv)
{
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    int minutes = 30;
    const QStringList args = app.arguments();
    if (const auto at = args.indexOf(QStringLiteral("--minutes")); at > 0 && at + 1 < args.size())
        minutes = std::max(1, args[at + 1].toInt());
    const bool detail = args.contains(QStringLiteral("--detail"));
    QString render;
    if (const auto at = args.indexOf(QStringLiteral("--render")); at > 0 && at + 1 < args.size())
        render = args[at + 1];

    QTemporaryDir tmp;
    const QString announcements = tmp.filePath(QStringLiteral("announcements.txt"));
    append(announcements, QStringLiteral("Uzun çalışma başladı"));
    ServerOptions options = ServerOptions::defaults();
    options.announcementsFile = announcements;
    options.log = [](const QString&) {};
    EmbeddedServer server;
    if (!server.start(options, EmbeddedServer::Access::Open)) {
        say(QStringLiteral("the server did not start"));
        return 1;
    }
    ZavrekApp::Options appOptions;
    appOptions.home = tmp.filePath(QStringLiteral("home"));
    appOptions.cli.content = server.baseUrl();
    appOptions.render = render;
    ZavrekApp program(appOptions);
    if (!program.start()) {
        say(program.errorText());
        return 1;
    }
    MainWindow* window = program.mainWindow();
    WebEnginePane* menu = window->webPane(PaneId::Menu);
    const QString listIds =
        QStringLiteral("Array.prototype.map.call(document.querySelectorAll('.ch[data-id]'),"
                       "function(e){return e.getAttribute('data-id');})");
    QStringList ids;
    waitFor(
        [&] {
            ids = runJs(menu, listIds).toStringList();
            return ids.size() >= 2;
        },
        60000);
    if (ids.isEmpty()) {
        say(QStringLiteral("the menu shows no channels"));
        return 1;
    }
    say(QStringLiteral("soak: %1 minutes, %2 channels in turn every 10 s, a theme step every "
                       "minute, an announcement every 2 minutes; rendering path %3")
            .arg(minutes)
            .arg(ids.size())
            .arg(RenderPath::name(program.renderPath().kind)));
    say(QStringLiteral(
        "minute   PSS MB (main process)   anonymous MB   fds   switches (failed)   themes   "
        "announcements"));

    int switches = 0, failedSwitches = 0, themes = 0, announced = 1;
    QList<Reading> readings;
    QElapsedTimer clock;
    clock.start();

    QTimer channelTimer, themeTimer, announceTimer, sampleTimer, detailTimer;
    QString playing;
    QObject::connect(&channelTimer, &QTimer::timeout, [&] {
        // After a theme step the menu is loading again; its list comes back.
        playing = ids[switches % ids.size()];
        if (!clickChannel(menu, playing))
            ++failedSwitches;
        ++switches;
        if (detail)
            detailTimer.start(5000);
    });
    detailTimer.setSingleShot(true);
    if (detail) {
        // Which renderer draws which pane (the same one for every page of a site).
        QStringList panes;
        for (int i = 0; i < PaneCount; ++i)
            if (WebEnginePane* pane = window->webPane(PaneId(i)))
                panes << QStringLiteral("%1 %2")
                             .arg(paneName(PaneId(i)))
                             .arg(pane->view()->page()->renderProcessPid());
        say(QStringLiteral("renderers: ") + panes.join(QStringLiteral(", ")));
    }
    WebEnginePane* player = window->webPane(PaneId::Player);
    QObject::connect(&detailTimer, &QTimer::timeout, [&] {
        // The script heap of the player's renderer as its page sees it; coarsely
        // rounded unless QTWEBENGINE_CHROMIUM_FLAGS holds
        // --enable-precise-memory-info.
        const QVariantList heap =
            runJs(player, QStringLiteral("window.performance&&performance.memory?"
                                         "[performance.memory.usedJSHeapSize,"
                                         "performance.memory.totalJSHeapSize]:[]"))
                .toList();
        const QString js = heap.size() == 2 ? QStringLiteral("player js %1/%2")
                                                  .arg(mb(heap[0].toLongLong() / 1024),
                                                       mb(heap[1].toLongLong() / 1024))
                                            : QStringLiteral("player js ?");
        say(QStringLiteral("%1 s  %2  %3 | %4")
                .arg(clock.elapsed() / 1000, 5)
                .arg(playing, -14)
                .arg(detailLine(getpid()), js));
    });
    QObject::connect(&themeTimer, &QTimer::timeout, [&] {
        QTest::mouseClick(window->themeRightArrow(), Qt::LeftButton);
        ++themes;
    });
    QObject::connect(&announceTimer, &QTimer::timeout, [&] {
        ++announced;
        append(announcements, QStringLiteral("Duyuru %1: yayın akışı güncellendi").arg(announced));
    });
    auto sample = [&] {
        Reading r;
        r.minute = qRound(clock.elapsed() / 60000.0);
        const proctree::PssParts parts = proctree::treePssParts(getpid());
        r.pssMb = parts.total / 1024.0;
        r.anonMb = parts.anon / 1024.0;
        r.mainPssMb = proctree::pssKb(getpid()) / 1024.0;
        r.fds = proctree::treeFds(getpid());
        readings << r;
        say(QStringLiteral("%1   %2 (%8)   %9   %3   %4 (%5)   %6   %7")
                .arg(r.minute, 6)
                .arg(r.pssMb, 6, 'f', 1)
                .arg(r.fds, 4)
                .arg(switches, 8)
                .arg(failedSwitches)
                .arg(themes, 6)
                .arg(announced, 6)
                .arg(r.mainPssMb, 6, 'f', 1)
                .arg(r.anonMb, 12, 'f', 1));
    };
    QObject::connect(&sampleTimer, &QTimer::timeout, sample);
    channelTimer.start(10000);
    themeTimer.start(60000);
    announceTimer.start(120000);
    sampleTimer.start(60000);
    sample();
    QTimer::singleShot(minutes * 60000 + 2000, &app, &QApplication::quit);
    app.exec();

    const auto settled = std::find_if(readings.cbegin(), readings.cend(),
                                      [](const Reading& r) { return r.minute >= 5; });
    // Memory differs by up to 20 MB with the channel that plays (a video
    // decoder's buffers against a radio's), so the growth compares the means of
    // whole rounds: the minute samples that together land once on every channel
    // they reach (six switches a minute), at least five, right after the
    // settling minutes and at the end.
    // PSS also shares the libraries' pages with every other process that maps
    // them: another program on the web engine running meanwhile lowers it by
    // about 60 MB while it runs. Anonymous memory (heaps, buffers) is the
    // program's own whatever else runs, so that is where a leak shows.
    const int round = int(ids.size() / std::gcd(qsizetype(6), ids.size()));
    const int span = round > 10 ? 5 : round * ((5 + round - 1) / round);
    auto mean = [](auto from, auto to, double Reading::*field) {
        double sum = 0;
        int n = 0;
        for (auto it = from; it != to; ++it, ++n)
            sum += (*it).*field;
        return n ? sum / n : 0.0;
    };
    if (readings.cend() - settled >= 2 * span) {
        for (const auto& [name, field] :
             {std::pair{"PSS", &Reading::pssMb}, std::pair{"anonymous memory", &Reading::anonMb}}) {
            const double early = mean(settled, settled + span, field);
            const double late = mean(readings.cend() - span, readings.cend(), field);
            say(QStringLiteral("mean %1 of minutes %2-%3: %4 MB, of the last %5: %6 MB "
                               "(growth %7 MB)")
                    .arg(QLatin1String(name))
                    .arg(settled->minute)
                    .arg((settled + span - 1)->minute)
                    .arg(early, 0, 'f', 1)
                    .arg(span)
                    .arg(late, 0, 'f', 1)
                    .arg(late - early, 0, 'f', 1));
        }
    }
    if (settled != readings.cend() && settled != readings.cend() - 1) {
        const Reading& last = readings.last();
        double peak = 0;
        for (auto it = settled; it != readings.cend(); ++it)
            peak = std::max(peak, it->pssMb);
        say(QStringLiteral("after minute %1: PSS %2 -> %3 MB (growth %4 MB, peak %5 MB), "
                           "fds %6 -> %7")
                .arg(settled->minute)
                .arg(settled->pssMb, 0, 'f', 1)
                .arg(last.pssMb, 0, 'f', 1)
                .arg(last.pssMb - settled->pssMb, 0, 'f', 1)
                .arg(peak, 0, 'f', 1)
                .arg(settled->fds)
                .arg(last.fds));
    }
    return 0;
}
