// The whole program on the real web engine, with a content server that is down
// when the program starts and comes back later: the panes show the program's own
// offline page (not the engine's error page) while it is down, and every pane
// returns to its real page by itself, without a click, once it answers again.
#include "app/maincontroller.h"
#include "app/ui/mainwindow.h"
#include "app/ui/zavrekapp.h"
#include "panes/panefallbacks.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"
#include "support/e2epages.h"

#include "service/embeddedserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

class TestOfflineE2e final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    zavrek::server::EmbeddedServer m_server;
    zavrek::server::ServerOptions m_serverOptions = zavrek::server::ServerOptions::defaults();
    std::unique_ptr<ZavrekApp> m_app;
    MainWindow* m_window = nullptr;

    WebEnginePane* pane(PaneId id) const { return m_window->webPane(id); }
    QString location(PaneId id) const { return pane(id)->locationUrl(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // A port that is free now; the server is stopped before the program starts.
        QVERIFY(m_server.start(m_serverOptions, zavrek::server::EmbeddedServer::Access::Open));
        m_serverOptions.port = m_server.port();
        const QString base = m_server.baseUrl();
        m_server.stop();

        ZavrekApp::Options options;
        options.home = m_home.path();
        options.cli.content = base;
        m_app = std::make_unique<ZavrekApp>(options);
        QVERIFY2(m_app->start(), qPrintable(m_app->errorText()));
        m_window = m_app->mainWindow();
    }

    void theMenuSaysTheServerCannotBeReached()
    {
        QVERIFY2(
            waitFor([&] { return PaneFallbacks::isOfflinePage(location(PaneId::Menu)); }, 30000),
            qPrintable(location(PaneId::Menu)));
        QString text;
        QVERIFY(waitFor(
            [&] {
                text = runJs(pane(PaneId::Menu), "document.body.innerText").toString();
                return text.contains(QStringLiteral("ulaşılamıyor")) ||
                       text.contains(QStringLiteral("cannot be reached"));
            },
            10000));
        // In the program's language, in the skin's colours.
        const bool turkish = m_app->controller()->state().isTurkish();
        QVERIFY2(text.contains(turkish ? QStringLiteral("İçerik sunucusuna")
                                       : QStringLiteral("The content server")),
                 qPrintable(text));
        const QString background =
            runJs(pane(PaneId::Menu), "getComputedStyle(document.body).backgroundColor").toString();
        QVERIFY2(background.startsWith(QStringLiteral("rgb(")) &&
                     background != QStringLiteral("rgb(255, 255, 255)"),
                 qPrintable(background));
        const QString shots = qEnvironmentVariable("ZAVREK_SHOT_DIR");
        if (!shots.isEmpty())
            m_window->grab().save(shots + QStringLiteral("/offline.png"));
    }

    void everyPaneComesBackWhenTheServerReturns()
    {
        // Down for a while, so that the waits between attempts have grown.
        QTest::qWait(8000);
        QVERIFY(m_server.start(m_serverOptions, zavrek::server::EmbeddedServer::Access::Open));
        QElapsedTimer back;
        back.start();
        const struct
        {
            PaneId id;
            const char* page;
        } expected[] = {
            {PaneId::Menu, "/menu4.asp"},
            {PaneId::Centre, "/reklamgoster_orta_v35.asp?a="},
            {PaneId::News, "/duyuru_oku.asp"},
            {PaneId::Colour, "/zavrek_tr_v3/renkkodu.asp?acik_renk="},
            {PaneId::Ticker, "/zavrek/altyazi_oku.asp?a="},
        };
        for (const auto& e : expected) {
            QVERIFY2(waitFor([&] { return location(e.id).contains(QLatin1String(e.page)); },
                             70000 - static_cast<int>(back.elapsed())),
                     qPrintable(paneName(e.id) + QStringLiteral(": ") + location(e.id)));
        }
        qInfo("every pane back %lld ms after the server", static_cast<long long>(back.elapsed()));
        // The menu is the real menu again, with its channels.
        QVERIFY(waitForMenu(pane(PaneId::Menu), 20000));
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
    TestOfflineE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_offline_e2e.moc"
