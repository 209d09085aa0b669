// The program in a Wayland session: Debian's weston compositor on its headless
// backend with XWayland, the program started as a desktop would start it there
// (WAYLAND_DISPLAY, XDG_SESSION_TYPE=wayland and DISPLAY of XWayland set, no platform
// chosen). It has to run on XWayland, say so in its log, map its window there and put
// an announcement popup at the lower right of the screen.
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct XWindow
{
    QString id;
    QString title;
    QString wmClass;
    QRect geometry; // absolute, on the X screen
    bool viewable = false;
};

// Every window of the X display as xwininfo reports it; a window manager may have put
// the program's windows into frames of its own.
QList<XWindow> windows(const QString& display)
{
    QProcess tree;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    tree.setProcessEnvironment(env);
    tree.start("xwininfo", {"-root", "-tree"});
    tree.waitForFinished(10000);
    static const QRegularExpression line(
        "^\\s+(0x[0-9a-f]+) (?:\"([^\"]*)\"|\\(has no name\\)): "
        "\\(([^)]*)\\)\\s+(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)");
    QList<XWindow> found;
    for (const QString& text : QString::fromUtf8(tree.readAllStandardOutput()).split('\n')) {
        const auto m = line.match(text);
        if (!m.hasMatch())
            continue;
        XWindow w;
        w.id = m.captured(1);
        w.title = m.captured(2);
        w.wmClass = m.captured(3);
        w.geometry = QRect(m.captured(6).toInt(), m.captured(7).toInt(), m.captured(4).toInt(),
                           m.captured(5).toInt());
        QProcess info;
        info.setProcessEnvironment(env);
        info.start("xwininfo", {"-id", m.captured(1)});
        info.waitForFinished(10000);
        w.viewable = info.readAllStandardOutput().contains("Map State: IsViewable");
        found.append(w);
    }
    return found;
}

QSize screenSize(const QString& display)
{
    QProcess info;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    info.setProcessEnvironment(env);
    info.start("xwininfo", {"-root"});
    info.waitForFinished(10000);
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const auto w = QRegularExpression(R"(Width: (\d+))").match(text);
    const auto h = QRegularExpression(R"(Height: (\d+))").match(text);
    return QSize(w.captured(1).toInt(), h.captured(1).toInt());
}
} // namespace

class TestWaylandE2e final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    QProcess m_weston;
    QString m_socket = QStringLiteral("zavrek-test");
    QString m_display; // XWayland's, ":N"

    QString westonLog() const
    {
        QFile log(m_runtime.filePath("weston.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        m_weston.setProcessEnvironment(env);
        m_weston.setProcessChannelMode(QProcess::MergedChannels);
        m_weston.start("weston", {"--backend=headless-backend.so", "--xwayland",
                                  "--socket=" + m_socket, "--width=1280", "--height=1024",
                                  "--idle-time=0", "--log=" + m_runtime.filePath("weston.log")});
        QVERIFY2(m_weston.waitForStarted(), "weston did not start");
        const bool listening = waitFor(
            [&] {
                return QRegularExpression(R"(xserver listening on display (:\d+))")
                    .match(westonLog())
                    .hasMatch();
            },
            20000);
        QVERIFY2(listening, qPrintable(westonLog() + m_weston.readAll()));
        m_display = QRegularExpression(R"(xserver listening on display (:\d+))")
                        .match(westonLog())
                        .captured(1);
    }

    void cleanupTestCase()
    {
        m_weston.terminate();
        if (!m_weston.waitForFinished(10000))
            m_weston.kill();
    }

    void runsOnXWaylandWithPopupAtLowerRight()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setPage("/zavrek_tr_v3/menu4.asp", "<html><body>menu</body></html>");
        server.setPage("/zavrek_tr_v3/duyuru_oku.asp",
                       "<html><body>Yeni kanal eklendi<BR></body></html>");

        QTemporaryDir home;
        {
            // Popups for new announcements are on.
            QFile settings(home.filePath("settings.dat"));
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write("\"1\",\"0\",\"0\",\"0\",\"mavi\"\r\n");
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        env.insert("WAYLAND_DISPLAY", m_socket);
        env.insert("XDG_SESSION_TYPE", "wayland");
        env.insert("DISPLAY", m_display);
        env.remove("QT_QPA_PLATFORM");
        env.insert("LANG", "tr_TR.UTF-8");
        env.insert("LC_ALL", "tr_TR.UTF-8");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray output;
        connect(&program, &QProcess::readyRead, this, [&] { output += program.readAll(); });
        program.start(ZAVREK_BIN, {"--home", home.path(), "--content-server", server.baseUrl()});
        QVERIFY2(program.waitForStarted(), "the program did not start");
        auto stop = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(10000);
        });

        auto mainWindow = [&] {
            for (const XWindow& w : windows(m_display))
                if (w.viewable && w.wmClass == "\"zavrek\" \"zavrek\"" &&
                    w.title == "Zavrek Media Center" && w.geometry.size() == QSize(842, 631))
                    return w;
            return XWindow();
        };
        QVERIFY2(waitFor([&] { return mainWindow().viewable; }, 60000),
                 qPrintable(output + westonLog()));
        QCOMPARE(output.count("Wayland session: running on XWayland (xcb)"), 1);
        {
            // The window carries the menu's icon, for task bars that read it from X.
            QProcess icon;
            QProcessEnvironment x = QProcessEnvironment::systemEnvironment();
            x.insert("DISPLAY", m_display);
            icon.setProcessEnvironment(x);
            icon.start("xprop", {"-id", mainWindow().id, "_NET_WM_ICON"});
            QVERIFY(icon.waitForFinished(10000));
            const QByteArray sizes = icon.readAllStandardOutput();
            // Qt leaves the 256-pixel picture out of the X property on this X server
            // (measured: 16 to 128 arrive), so the check stops at 128.
            QVERIFY2(sizes.contains("Icon (16 x 16)") && sizes.contains("Icon (128 x 128)"),
                     sizes.left(200).constData());
        }

        // The first announcement poll comes a minute after the start; its popup slides up
        // into the lower right corner and stays there a while.
        const QSize screen = screenSize(m_display);
        QCOMPARE(screen, QSize(1280, 1024));
        QRect popup;
        QStringList seen; // every place a popup was seen at, for the failure message
        const bool landed = waitFor(
            [&] {
                for (const XWindow& w : windows(m_display)) {
                    // Popups are called "Zavrek"; Qt adds the program's display name.
                    if (!w.viewable || !w.title.startsWith("Zavrek") ||
                        w.title == "Zavrek Media Center")
                        continue;
                    const QString place = QStringLiteral("%1,%2 %3x%4")
                                              .arg(w.geometry.x())
                                              .arg(w.geometry.y())
                                              .arg(w.geometry.width())
                                              .arg(w.geometry.height());
                    if (!seen.contains(place))
                        seen.append(place);
                    if (w.geometry.width() > 50 && w.geometry.bottom() == screen.height() - 1) {
                        popup = w.geometry;
                        return true;
                    }
                }
                return false;
            },
            90000);
        QVERIFY2(landed,
                 qPrintable("no popup at the lower right; popups seen at: " + seen.join("; ")));
        QVERIFY2(popup.right() >= screen.width() - 40 && popup.right() < screen.width(),
                 qPrintable(QString("popup at %1,%2 %3x%4")
                                .arg(popup.x())
                                .arg(popup.y())
                                .arg(popup.width())
                                .arg(popup.height())));
        QVERIFY(popup.top() > screen.height() / 2);
        QCOMPARE(program.state(), QProcess::Running);
    }
};

QTEST_MAIN(TestWaylandE2e)
#include "tst_wayland_e2e.moc"
