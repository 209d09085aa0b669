// The Debian package as a user gets it: unpacked into a throwaway root, that root
// moved elsewhere, and the program started from it with nothing of the build around.
// The installed program runs on its embedded server; the web engine's DevTools port
// lets the test look into its pages: the menu lists the channels, and a channel picked
// there plays.
#include "support/menuready.h"
#include "support/waitfor.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

namespace {
// Runs a program to its end, waiting at most a minute, and returns only its standard output as
// UTF-8; stderr is dropped. When exitCode is given it receives the process's own code only after a
// normal exit, and -1 after a crash, so a caller comparing with 0 fails in both cases.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Just enough of the DevTools protocol: list the pages, evaluate an expression in one.
class DevTools
{
public:
    explicit DevTools(quint16 port) : m_port(port) {}

    // Asks the DevTools HTTP endpoint for its target list and returns the WebSocket address of the
    // first target of type "page" whose URL contains urlPart, so "menu4.asp" matches whatever
    // query the page carries. An unfinished reply, unparsable JSON or no match all give an empty
    // string, which evaluate treats as "no page yet".
    QString pageSocket(const QString& urlPart)
    {
        QNetworkReply* reply = m_net.get(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json").arg(m_port))));
        // The wait's result is not checked: a reply still running after 5 s leaves little or
        // nothing to parse, and the loop below then finds no page.
        waitFor([&] { return reply->isFinished(); }, 5000);
        const QJsonArray pages = QJsonDocument::fromJson(reply->readAll()).array();
        reply->deleteLater();
        for (const QJsonValue& v : pages) {
            const QJsonObject page = v.toObject();
            if (page.value("type").toString() == "page" &&
                page.value("url").toString().contains(urlPart))
                return page.value("webSocketDebuggerUrl").toString();
        }
        return {};
    }

    QVariant evaluate(const QString& urlPart, const QString& expression)
    {
        const QString socketUrl = pageSocket(urlPart);
        if (socketUrl.isEmpty())
            return {};
        QWebSocket socket;
        QVariant result;
        bool answered = false;
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            // Only the answer to the request sent with id 1 counts; any other message on the
            // socket is skipped.
            if (message.value("id").toInt() != 1)
                return;
            // The protocol nests the evaluated object under result.result, and its "value" holds
            // the plain value; when the expression throws there is no value and result stays null.
            result = message.value("result")
                         .toObject()
                         .value("result")
                         .toObject()
                         .value("value")
                         .toVariant();
            answered = true;
        });
        socket.open(QUrl(socketUrl));
        if (!waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000))
            return {};
        const QJsonObject call{
            {"id", 1},
            {"method", "Runtime.evaluate"},
            {"params", QJsonObject{{"expression", expression}, {"returnByValue", true}}}};
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(call).toJson()));
        // On timeout answered stays false and the invalid result is returned.
        waitFor([&] { return answered; }, 5000);
        socket.close();
        return result;
    }

private:
    quint16 m_port;
    QNetworkAccessManager m_net;
};
} // namespace

class TestPackageE2e final : public QObject
{
    Q_OBJECT

private:
    // Holds the unpacked tree, its moved copy and the program's home; all of it goes when the test
    // object is destroyed.
    QTemporaryDir m_work;
    QString m_root; // the unpacked package, after it was moved

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        // The version given at build time is put into the file name between the package name and
        // the amd64 architecture.
        const QString deb = QStringLiteral(ZAVREK_PACKAGE_DIR "/zavrek_%1_amd64.deb")
                                .arg(QStringLiteral(ZAVREK_VERSION));
        QVERIFY2(QFileInfo::exists(deb), qPrintable(deb));

        // The package asks for the Qt and web engine runtime it links and loads.
        const QString depends = run("dpkg-deb", {"--field", deb, "Depends"});
        // Each name only has to appear somewhere in the Depends field, so version constraints or
        // alternatives around it do not matter.
        for (const char* package : {"libqt6webenginewidgets6", "libqt6webenginecore6-bin",
                                    "libqt6multimedia6", "libqt6dbus6", "libqt6widgets6"})
            QVERIFY2(depends.contains(QLatin1String(package)), qPrintable(depends));

        const QString unpacked = m_work.filePath("unpacked");
        int code = 0;
        // dpkg-deb -x only extracts the file tree: no maintainer scripts run and nothing is
        // registered with the system.
        run("dpkg-deb", {"-x", deb, unpacked}, &code);
        QCOMPARE(code, 0);
        // Renaming the tree after extraction means an absolute path to the extraction place inside
        // the installed files would now lead nowhere, so the later tests show the installation can
        // be moved. mkpath creates the parent first, since a rename does not create it.
        m_root = m_work.filePath("moved/elsewhere");
        QVERIFY(QDir().mkpath(m_work.filePath("moved")));
        QVERIFY(QDir().rename(unpacked, m_root));
    }

    void menuEntryAndIconAreInstalled()
    {
        const QString usr = m_root + "/usr";
        QSettings entry(usr + "/share/applications/zavrek.desktop", QSettings::IniFormat);
        entry.beginGroup("Desktop Entry");
        // Files and links handed over by "Open with" reach the program as arguments.
        QCOMPARE(entry.value("Exec").toString(), QString("zavrek %U"));
        // QSettings takes ';' for the start of a comment: the list is read as written.
        QFile raw(usr + "/share/applications/zavrek.desktop");
        QVERIFY(raw.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList types;
        // The last MimeType line wins; mid(9) drops the nine characters of "MimeType=", and
        // SkipEmptyParts removes the empty piece a trailing ';' would leave.
        for (const QByteArray& line : raw.readAll().split('\n')) {
            if (line.startsWith("MimeType="))
                types = QString::fromUtf8(line.mid(9)).split(u';', Qt::SkipEmptyParts);
        }
        for (const char* type : {"audio/x-mpegurl", "audio/mpegurl",
                                 "application/vnd.apple.mpegurl", "application/x-mpegurl"})
            QVERIFY2(types.contains(QString(type)), type);
        QCOMPARE(entry.value("Icon").toString(), QString("zavrek"));
        QCOMPARE(entry.value("StartupWMClass").toString(), QString("zavrek"));
        // A missing file has size 0, so size() > 0 checks both that the icon exists and that it is
        // not empty.
        for (const char* icon : {"16x16/apps/zavrek.png", "48x48/apps/zavrek.png",
                                 "256x256/apps/zavrek.png", "scalable/apps/zavrek.svg"})
            QVERIFY2(QFileInfo(usr + "/share/icons/hicolor/" + icon).size() > 0, icon);
        QVERIFY(QFileInfo::exists(usr + "/share/metainfo/org.zavrek.MediaCenter.metainfo.xml"));
        QVERIFY(QFileInfo(usr + "/share/zavrek/server/vendor/hls.min.js").size() > 0);
        QVERIFY(QFileInfo(usr + "/share/zavrek/server/vendor/mpegts.js").size() > 0);
        // What the package ships of other authors comes with their licences.
        for (const char* licence : {"copyright", "hls.js/LICENSE", "mpegts.js/LICENSE",
                                    "es6-promise/LICENSE", "events/LICENSE"})
            QVERIFY2(QFileInfo(usr + "/share/doc/zavrek/" + licence).size() > 0, licence);
        // The licence of mpegts.js also has to sit beside the script in the server folder, not
        // only in the documentation folder.
        QVERIFY(QFileInfo(usr + "/share/zavrek/server/vendor/mpegts.js.LICENSE.txt").size() > 0);
    }

    // With DISPLAY removed there is no X display to connect to, so this shows --version answers
    // without any GUI connection; the output, trimmed of its newline, must be the program name and
    // the build's version.
    void versionWithoutDisplay()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        p.setProcessEnvironment(env);
        p.start(m_root + "/usr/bin/zavrek", {"--version"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                 QString("zavrek " ZAVREK_VERSION));
    }

    void startsOnItsEmbeddedServerAndPlaysAChannel()
    {
        // Listening on port 0 lets the system pick a free local port; the probe closes at the end
        // of the block so the program can take that port for DevTools.
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        const QString home = m_work.filePath("home");
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removing these keeps anything in the test's own environment from steering the program to
        // other data or another home, so only --home and the installed files decide.
        env.remove("ZAVREK_DATA_DIR");
        env.remove("ZAVREK_HOME");
        // Qt WebEngine opens its DevTools endpoint on this address, which is how DevTools below
        // reaches the pages.
        env.insert("QTWEBENGINE_REMOTE_DEBUGGING", QStringLiteral("127.0.0.1:%1").arg(port));
        program.setProcessEnvironment(env);
        // The scratch folder as working directory keeps anything the program finds relative to its
        // start directory away from the build tree.
        program.setWorkingDirectory(m_work.path());
        program.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray output;
        // Merged stdout and stderr are gathered as they arrive, to be shown as the message when a
        // check below fails.
        connect(&program, &QProcess::readyRead, this, [&] { output += program.readAll(); });
        program.start(m_root + "/usr/bin/zavrek", {"--home", home});
        QVERIFY2(program.waitForStarted(), "the installed program did not start");
        // The guard kills the program on every way out of this test, including the early return of
        // a failed QVERIFY.
        auto stop = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(10000);
        });

        DevTools devTools(port);
        // A program that has exited never counts as ready; while it runs, each poll asks the menu
        // page, through the shared readiness expression, how many channels are listed and wants at
        // least two, for up to a minute.
        const bool menuShown = waitFor(
            [&] {
                return program.state() == QProcess::Running &&
                       devTools.evaluate("menu4.asp", kMenuChannelsReady).toInt() >= 2;
            },
            60000);
        QVERIFY2(menuShown, output.constData());
        // The program folder was filled from the installed data.
        QVERIFY(QFileInfo(home + "/skin/mavi/back.gif").size() > 0);
        QVERIFY(QFileInfo(home + "/resources/sounds/type.wav").size() > 0);

        // Clicks the menu entry with this data-id, as a user would; false means the entry was not
        // there.
        QVERIFY(devTools
                    .evaluate("menu4.asp", "(function(){var b=document.querySelector("
                                           "'.ch[data-id=\"zavrek.studio\"]');if(!b)return false;"
                                           "b.click();return true;})()")
                    .toBool());
        // Playback counts once the first video or audio element on the player page has passed 0.2
        // s; without such an element the expression gives 0 and polling goes on, for up to 40 s.
        const bool plays = waitFor(
            [&] {
                return devTools
                           .evaluate("wmp_player2.asp",
                                     "(function(){var m=document.querySelector('video,audio');"
                                     "return m?m.currentTime:0;})()")
                           .toDouble() > 0.2;
            },
            40000);
        QVERIFY2(plays, output.constData());
        // The program must still be running after playing, not merely have played before exiting.
        QCOMPARE(program.state(), QProcess::Running);
    }
};

QTEST_MAIN(TestPackageE2e)
#include "tst_package_e2e.moc"
