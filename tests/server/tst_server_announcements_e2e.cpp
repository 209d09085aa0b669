// The whole program on the real web engine, against the reference server with an
// announcement file of the test's own: the start-up load and two polls archive
// each announcement once, and one the operator adds later is archived once more.

#include "app/ui/mainwindow.h"
#include "app/ui/zavrekapp.h"
#include "base/announcementfiles.h"
#include "news/announcementpoller.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"
#include "service/embeddedserver.h"
#include "support/e2epages.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace zavrek;
using namespace zavrek::server;

namespace {

void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

} // namespace

class TestServerAnnouncementsE2e final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    EmbeddedServer m_server;
    std::unique_ptr<ZavrekApp> m_app;
    QString m_announcements;

    // The archive's texts, stamps removed, oldest first.
    QStringList archived() const
    {
        QFile f(m_tmp.filePath(QStringLiteral("home/") + AnnouncementFiles::archiveFileName()));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList texts;
        const auto records = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        for (const QString& r : records) {
            if (!r.isEmpty())
                texts << r.mid(21, r.size() - 22);
        }
        return texts;
    }

    // One tick of the poll timer, then the examination of the loaded page.
    void pollOnce()
    {
        WebEnginePane* news = m_app->mainWindow()->webPane(PaneId::News);
        QSignalSpy loaded(news, &BrowserPane::navigateComplete2);
        m_app->announcements()->poll();
        QVERIFY(loaded.wait(15000));
        // The body is read asynchronously after the completion.
        QVERIFY(waitForEarlierBodyReads(news));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_announcements = m_tmp.filePath(QStringLiteral("announcements.txt"));
        writeFile(m_announcements, QStringLiteral("Eski duyuru\nYeni kanal listesi hazır\n"));
        ServerOptions options = ServerOptions::defaults();
        options.announcementsFile = m_announcements;
        options.log = [](const QString&) {};
        QVERIFY(m_server.start(options, EmbeddedServer::Access::Open));

        ZavrekApp::Options app;
        app.home = m_tmp.filePath(QStringLiteral("home"));
        app.cli.content = m_server.baseUrl();
        m_app = std::make_unique<ZavrekApp>(app);
        QVERIFY2(m_app->start(), qPrintable(m_app->errorText()));
        QVERIFY(!m_app->embeddedServer()); // the test's server, not one of its own
    }

    void eachAnnouncementIsArchivedOnce()
    {
        // The start-up load of the announcement page.
        QVERIFY(waitFor([&] { return !archived().isEmpty(); }, 30000));
        pollOnce();
        pollOnce();
        QCOMPARE(archived(), QStringList{QStringLiteral("Yeni kanal listesi hazır")});

        // The operator adds one: it is announced at the next poll, and only then.
        writeFile(m_announcements,
                  QStringLiteral("Eski duyuru\nYeni kanal listesi hazır\nBu akşam bakım var\n"));
        pollOnce();
        pollOnce();
        QCOMPARE(archived(), (QStringList{QStringLiteral("Yeni kanal listesi hazır"),
                                          QStringLiteral("Bu akşam bakım var")}));
    }

    void cleanupTestCase()
    {
        m_app.reset();
        m_server.stop();
    }
};

int main(int argc, char** argv)
{
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestServerAnnouncementsE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_server_announcements_e2e.moc"
