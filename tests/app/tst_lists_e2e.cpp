// The whole program on the real web engine with a provider's list: set in zavrek.conf,
// its channels reach the menu, a live channel plays with its programme from the
// provider's guide, a changed list shows its new channel after a refresh, and a
// provider that fails or is gone leaves the last good list in place. Files and
// addresses opened from outside reach the running program over the session bus, and
// a provider's password shows in no log line and no file others can read.
#include "app/ui/listsbridge.h"
#include "app/ui/mainwindow.h"
#include "app/ui/zavrekapp.h"
#include "lists/listconfig.h"
#include "lists/listscontroller.h"
#include "lists/openedaddresses.h"
#include "lists/ui/listwindow.h"
#include "panes/ui/webengineenvironment.h"
#include "playback/playbackcontroller.h"
#include "support/e2epages.h"
#include "support/privatesessionbus.h"
#include "tst_lists_e2e_provider.h"

#include "content/escaping.h"
#include "service/embeddedserver.h"
#include "vocabulary/channelid.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {
QStringList* logLines = nullptr;
QtMessageHandler previousHandler = nullptr;

void keepLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (logLines)
        logLines->append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}
} // namespace

class TestListsE2e final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QTemporaryDir m_files;
    std::unique_ptr<LoopbackProvider> m_provider;
    std::unique_ptr<ZavrekApp> m_app;
    QStringList m_log;
    QString m_listId;

    MainWindow* window() const { return m_app->mainWindow(); }
    WebEnginePane* pane(PaneId id) const { return window()->webPane(id); }
    ListsController& lists() const { return m_app->lists()->controller(); }
    int channels() const { return lists().state(m_listId).channels; }

    void startProgram(const QStringList& open = {})
    {
        ZavrekApp::Options options;
        options.home = m_home.path();
        options.open = open;
        m_app = std::make_unique<ZavrekApp>(options);
        QVERIFY2(m_app->start(), qPrintable(m_app->errorText()));
        QVERIFY(m_app->embeddedServer());
    }

    QString channelId(const QString& tvgId, int number) const
    {
        return zavrek::listChannelId(m_listId, tvgId, m_provider->streamAddress(number));
    }

    // Types `text` into the menu page's search field, as the user would; false
    // while the page has no field (it may be loading again after a refresh).
    bool search(const QString& text)
    {
        const QString script =
            QStringLiteral("(function(){var q=document.getElementById('q');if(!q)return false;"
                           "q.value=%1;q.dispatchEvent(new Event('input'));return true;})()")
                .arg(zavrek::server::html::jsString(text));
        return runJs(pane(PaneId::Menu), script).toBool();
    }

    // Finds the channel with the menu's search (a list of 20,000 draws only the rows
    // near the screen), clicks its row in the real page and waits until it plays:
    // what the program gets is what the page sends.
    void play(const QString& id, const QString& name)
    {
        QVERIFY2(
            waitFor([&] { return search(name) && clickChannel(pane(PaneId::Menu), id); }, 30000),
            qPrintable(id));
        search(QString());
        QVERIFY(
            waitFor([&] { return visible(window()->nowPlayingLabel()->text()) == name; }, 20000));
        QVERIFY(waitForPlaying(pane(PaneId::Player), 30000));
    }

    // What the embedded server answers at `path`, as the menu page asks it (with the
    // key the program's pages carry).
    QByteArray fetch(const QString& path)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_app->embeddedServer()->baseUrl() + path));
        request.setRawHeader(zavrek::server::EmbeddedServer::keyHeader,
                             m_app->embeddedServer()->accessKey());
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        waitFor([&] { return reply->isFinished(); }, 10000);
        return reply->readAll();
    }

    // The command lines of this process's children and theirs, each with its
    // arguments joined by blanks.
    static QStringList descendantCommandLines()
    {
        QMultiHash<qint64, qint64> children;
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& pid : pids) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!pid.toLongLong() || !stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold blanks and brackets.
            const QByteArray text = stat.readAll();
            const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (rest.size() > 1)
                children.insert(rest.at(1).toLongLong(), pid.toLongLong());
        }
        QStringList lines;
        QList<qint64> todo = children.values(QCoreApplication::applicationPid());
        while (!todo.isEmpty()) {
            const qint64 pid = todo.takeLast();
            todo += children.values(pid);
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly))
                lines << QString::fromUtf8(cmdline.readAll().replace('\0', ' '));
        }
        return lines;
    }

    // Lets events run until the open menu shows a channel named `text` by itself,
    // found with the page's search as a user would (a list of 20,000 draws only
    // the rows near the screen): the page asks the server for a changed list now
    // and then and takes it in place, so nothing here loads it again.
    bool menuShows(const QString& text)
    {
        const QString drawn =
            QStringLiteral("(function(){var r=document.querySelectorAll('#rows .ch');"
                           "for(var i=0;i<r.length;i++)if(r[i].textContent.indexOf(%1)>=0)"
                           "return true;return false;})()")
                .arg(zavrek::server::html::jsString(text));
        const bool shown =
            waitFor([&] { return search(text) && runJs(pane(PaneId::Menu), drawn).toBool(); },
                    // The page's next look (every 15 s) at a menu of 20,000 channels, on a
                    // busy machine.
                    60000);
        search(QString());
        if (!shown) {
            const QUrl at(pane(PaneId::Menu)->locationUrl());
            qWarning() << "menu at" << at << "server has it:"
                       << fetch(at.path() + "?" + at.query()).contains(text.toUtf8());
        }
        return shown;
    }

    // Marks the page now in the menu pane; the mark goes with the page, so a
    // page loaded again has none.
    bool markMenuPage()
    {
        return runJs(pane(PaneId::Menu), QStringLiteral("window.zavrekTestMark=1,true")).toBool();
    }
    bool menuPageMarked()
    {
        return runJs(pane(PaneId::Menu), QStringLiteral("window.zavrekTestMark===1")).toBool();
    }

    // Starts the program a second time on the same program folder with `argument`,
    // as a file manager or a browser would: true once it has handed the argument
    // over and quit as it should. Events keep running meanwhile: the running
    // program answers the hand-over in this very process. What the second start
    // wrote on its error output goes to `said`.
    bool handOver(const QString& argument, QString* said = nullptr)
    {
        QProcess second;
        second.setProgram(QStringLiteral(ZAVREK_BIN));
        second.setArguments({QStringLiteral("--home"), m_home.path(), argument});
        second.start();
        if (!waitFor([&] { return second.state() == QProcess::NotRunning; }, 30000)) {
            qWarning() << "the second start did not end";
            return false;
        }
        if (second.exitStatus() != QProcess::NormalExit || second.exitCode() != 0) {
            qWarning() << "the second start ended with" << second.exitStatus() << second.exitCode();
            return false;
        }
        if (said)
            *said = QString::fromUtf8(second.readAllStandardError());
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_files.isValid());
        logLines = &m_log;
        previousHandler = qInstallMessageHandler(keepLogLine);
        const QString segments = QStringLiteral(ZAVREK_SOURCE_DIR "/server/share/media/canli");
        QVERIFY2(QFile::exists(segments + "/seg000.ts"), "the sample media is generated");
        m_provider = std::make_unique<LoopbackProvider>(segments);
        QVERIFY(m_provider->listen());
        m_provider->panel().rememberPort();

        // The user's own file: nobody else reads the provider's password in it.
        const QByteArray conf =
            "playlist=" + m_provider->listAddress().toUtf8() + "\nlist-refresh-minutes=1\n";
        QFile file(m_home.filePath("zavrek.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(conf);
        file.close();
        m_listId = ListConfig::idFor(m_provider->listAddress());
        startProgram();
    }

    void providerListShowsAndPlays()
    {
        QVERIFY(waitFor([&] { return channels() == LoopbackProvider::channelCount; }, 60000));
        QVERIFY(lists().state(m_listId).lastError.isEmpty());
        QVERIFY(menuShows(QStringLiteral("Kanal 1")));
        // The menu's now-playing lines carry the programme on now, from the guide
        // the list names, once the server has read it.
        QVERIFY(waitFor(
            [&] {
                return QString::fromUtf8(fetch(QStringLiteral("/guide/now.json")))
                    .contains(QStringLiteral("Akşam Bülteni"));
            },
            30000));
        play(channelId("kanal1.tr", 1), QStringLiteral("Kanal 1"));
        // And the player page shows it under the channel.
        const bool shown = waitFor(
            [&] {
                return runJs(pane(PaneId::Player),
                             "(function(){var p=document.getElementById('programme');"
                             "return p?p.textContent:'';})()")
                    .toString()
                    .contains(QStringLiteral("Akşam Bülteni"));
            },
            20000);
        QVERIFY2(shown, qPrintable(runJs(pane(PaneId::Player),
                                         "document.getElementById('player-config').textContent")
                                       .toString()));
    }

    void unchangedListCostsNoDownload()
    {
        const int before304 = m_provider->listAnswers304;
        const int before200 = m_provider->listAnswers200;
        lists().refresh(m_listId);
        QVERIFY(waitFor([&] { return m_provider->listAnswers304 > before304; }, 30000));
        QCOMPARE(m_provider->listAnswers200, before200);
    }

    void changedListShowsItsNewChannel()
    {
        QVERIFY(markMenuPage());
        m_provider->changed = true;
        // What the refresh timer does every minute, and the window's button at once.
        lists().refresh(m_listId);
        QVERIFY(waitFor([&] { return channels() == LoopbackProvider::channelCount + 1; }, 60000));
        // The open menu takes it in place: the same page, not loaded again.
        QVERIFY(menuShows(QStringLiteral("Yepyeni Kanal")));
        QVERIFY(menuPageMarked());
        play(channelId("yeni.tr", LoopbackProvider::channelCount + 1),
             QStringLiteral("Yepyeni Kanal"));
    }

    void failingProviderKeepsTheLastGoodList()
    {
        m_provider->failing = true;
        lists().refresh(m_listId);
        QVERIFY(waitFor([&] { return !lists().state(m_listId).lastError.isEmpty(); }, 30000));
        QCOMPARE(channels(), LoopbackProvider::channelCount + 1);
        QVERIFY(menuShows(QStringLiteral("Yepyeni Kanal")));
        play(channelId("kanal1.tr", 1), QStringLiteral("Kanal 1"));
    }

    void unreachableProviderAtStartKeepsTheLastGoodList()
    {
        m_app.reset();
        // Nothing answers at the list's address any more; the streams' host still does.
        m_provider->panel().close();
        startProgram();
        QVERIFY(waitFor([&] { return channels() == LoopbackProvider::channelCount + 1; }, 30000));
        QVERIFY(menuShows(QStringLiteral("Yepyeni Kanal")));
        play(channelId("yeni.tr", LoopbackProvider::channelCount + 1),
             QStringLiteral("Yepyeni Kanal"));
    }

    void openedFromOutside_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("channel list file") << QStringLiteral("file");
        QTest::newRow("stream address") << QStringLiteral("address");
    }

    // A second start hands over to the running program and ends at once.
    void openedFromOutside()
    {
        QFETCH(QString, what);
        QString argument;
        if (what == QLatin1String("file")) {
            argument = m_files.filePath(QStringLiteral("benim kanallarım.m3u"));
            QFile m3u(argument);
            QVERIFY(m3u.open(QIODevice::WriteOnly));
            m3u.write("#EXTM3U\n#EXTINF:-1 tvg-id=\"dosya.tr\",Dosyadaki Kanal\n" +
                      m_provider->streamAddress(7).toUtf8() + "\n");
        } else {
            argument = m_provider->streamAddress(5);
        }
        QVERIFY(handOver(argument));

        if (what == QLatin1String("file")) {
            QString id;
            QVERIFY(waitFor(
                [&] {
                    for (const UserList& list : lists().lists())
                        if (list.location == argument && list.enabled)
                            id = list.id;
                    return !id.isEmpty() && lists().state(id).channels == 1;
                },
                10000));
            QVERIFY(menuShows(QStringLiteral("Dosyadaki Kanal")));
        } else {
            QVERIFY(waitFor(
                [&] {
                    return m_app->playback()->selection().startsWith(QStringLiteral("id=") +
                                                                     OpenedAddresses::listId());
                },
                30000));
            QVERIFY(waitForPlaying(pane(PaneId::Player), 30000));
            QCOMPARE(lists().lists().last().id, OpenedAddresses::listId());
        }
    }

    // An address with line breaks, handed over by a second start, would put
    // entries of its sender's choosing into the opened addresses: the running
    // program refuses it, the second start says why and starts no program of its
    // own, and the list stays as it was.
    void anOpenedAddressWithALineBreakIsRefused()
    {
        QFile file(lists().openedFile());
        const QByteArray before = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        const QString argument = m_provider->streamAddress(6) +
                                 QStringLiteral("\n#EXTINF:-1,Sahte Kanal\nfile:///etc/passwd");
        QString said;
        QVERIFY(handOver(argument, &said));
        // Longer than the running program takes to write an address it took.
        QTest::qWait(1500);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        QVERIFY2(!after.contains("Sahte Kanal"), after.constData());
        QCOMPARE(after, before);
        QVERIFY2(said.contains(QLatin1String("control character")), qPrintable(said));
    }

    // "zavrek ADDRESS" with no program running: the stream plays as soon as the
    // program is up.
    void startedWithAStreamPlaysIt()
    {
        m_app.reset();
        const QString stream = m_provider->streamAddress(3);
        startProgram({stream});
        const QString id = zavrek::listChannelId(OpenedAddresses::listId(), QString(), stream);
        QVERIFY(waitFor(
            [&] {
                return m_app->playback()->selection().startsWith(QStringLiteral("id=") + id +
                                                                 QLatin1Char('*'));
            },
            30000));
        QVERIFY2(waitForPlaying(pane(PaneId::Player), 30000),
                 qPrintable(m_app->playback()->selection()));
    }

    // Ctrl+L opens the list window; Space on a row turns that list off for the
    // server, and on again.
    void windowFromTheKeyboard()
    {
        window()->raise();
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QTest::keyClick(window(), Qt::Key_L, Qt::ControlModifier);
        QVERIFY(waitFor(
            [&] { return m_app->lists()->window() && m_app->lists()->window()->isVisible(); },
            5000));
        ListWindow* lists = m_app->lists()->window();
        QVERIFY(QTest::qWaitForWindowActive(lists));
        QTreeWidget* table = lists->table();
        const int row = lists->rowOf(m_listId);
        QVERIFY(row >= 0);
        table->setFocus();
        table->setCurrentItem(table->topLevelItem(row));
        const auto served = [&] {
            for (const UserList& list : m_app->lists()->controller().servedLists())
                if (list.id == m_listId)
                    return list.enabled;
            return false;
        };
        QVERIFY(served());
        QTest::keyClick(table, Qt::Key_Space);
        QVERIFY(waitFor([&] { return !served(); }, 10000));
        // The table was filled again meanwhile: the row is found anew.
        table->setCurrentItem(table->topLevelItem(lists->rowOf(m_listId)));
        QTest::keyClick(table, Qt::Key_Space);
        QVERIFY(waitFor(served, 10000));
        // Its last good copy stayed while it was off: the provider is gone by now.
        QVERIFY(menuShows(QStringLiteral("Yepyeni Kanal")));
        QCOMPARE(channels(), LoopbackProvider::channelCount + 1);
        lists->close();
    }

    // Another user's process on this machine reaches the program's loopback port: it
    // learns nothing there, neither the channels nor their addresses.
    void otherProcessesGetNothing()
    {
        for (const QString& path : {QStringLiteral("/"), QStringLiteral("/zavrek_tr_v3/menu4.asp"),
                                    QStringLiteral("/wmp_player2.asp?url=") +
                                        QUrl::toPercentEncoding(channelId("kanal1.tr", 1))}) {
            QProcess curl;
            curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-i"),
                                                m_app->embeddedServer()->baseUrl() + path});
            QVERIFY(curl.waitForFinished(15000));
            const QByteArray answer = curl.readAllStandardOutput();
            QVERIFY2(answer.startsWith("HTTP/1.1 403"), answer.constData());
            QVERIFY2(!answer.contains("Kanal 1"), answer.constData());
            QVERIFY2(!answer.contains(LoopbackProvider::password.toUtf8()), answer.constData());
        }
        // While the program's own pages show the channels.
        QVERIFY(menuShows(QStringLiteral("Kanal 1")));
    }

    void providerPasswordStaysSecret()
    {
        const QString panelPassword = QStringLiteral("Panel.Parola-58");
        UserList login;
        login.kind = UserList::Kind::Provider;
        login.location = m_provider->streamHost().base();
        login.user = QStringLiteral("veli");
        login.password = panelPassword;
        // What the window's "Add provider login" does.
        const QString id = lists().add(login);
        QVERIFY(!id.isEmpty());
        QVERIFY(waitFor([&] { return !lists().state(id).lastError.isEmpty(); }, 30000));

        for (const QString& secret : {panelPassword, LoopbackProvider::password})
            for (const QString& line : std::as_const(m_log))
                QVERIFY2(!line.contains(secret), qPrintable(line));

        // Every user of the machine reads the command lines of the program's helpers
        // (the web engine's processes, conversions).
        const QStringList commandLines = descendantCommandLines();
        QVERIFY(!commandLines.isEmpty()); // the web engine's at least
        for (const QString& secret : {panelPassword, LoopbackProvider::password})
            for (const QString& line : commandLines)
                QVERIFY2(!line.contains(secret), qPrintable(line));

        // Nor does a page the web engine shows: any script of the page could read it.
        const QByteArray page =
            fetch(QStringLiteral("/wmp_player2.asp?url=") +
                  QString::fromLatin1(QUrl::toPercentEncoding(channelId("kanal1.tr", 1))));
        QVERIFY(page.contains("Kanal 1"));
        QVERIFY(!page.contains(LoopbackProvider::password.toUtf8()));

        QDirIterator files(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int holding = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray content = file.readAll();
            if (!content.contains(panelPassword.toUtf8()) &&
                !content.contains(LoopbackProvider::password.toUtf8()))
                continue;
            ++holding;
            const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
            QVERIFY2(!(QFileInfo(path).permissions() & others), qPrintable(path));
        }
        // At least zavrek.conf and where the secrets went.
        QVERIFY(holding >= 1);

        // Removing the list takes its secret along.
        QVERIFY(lists().remove(id));
        const auto secrets = readWholeFile(m_home.filePath("lists/secrets.json"));
        QVERIFY(!secrets || !secrets->contains(panelPassword.toUtf8()));
    }

    void cleanupTestCase()
    {
        m_app.reset();
        qInstallMessageHandler(previousHandler);
        logLines = nullptr;
    }
};

int main(int argc, char** argv)
{
    // Before the application object: the program claims its name on this bus, and no
    // secret store answers on it.
    PrivateSessionBus bus;
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestListsE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lists_e2e.moc"
