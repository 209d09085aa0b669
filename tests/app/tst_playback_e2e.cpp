// The whole program in this process, on the real web engine and its embedded
// reference server: a channel picked in the menu page plays, the now-playing line,
// banner and ticker follow, full screen comes and goes, and a server that stops
// leaves the panes on the program's offline page without a busy loop.
#include "app/framelayout.h"
#include "app/maincontroller.h"
#include "app/ui/mainwindow.h"
#include "app/ui/paneframe.h"
#include "app/ui/picturebutton.h"
#include "app/ui/zavrekapp.h"
#include "options/ui/optionsdialog.h"
#include "options/ui/optionsdialoglauncher.h"
#include "panes/panefallbacks.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"
#include "playback/playbackcontroller.h"
#include "playback/ui/fullscreenwindow.h"
#include "support/e2epages.h"
#include "support/e2eprogram.h"

#include "service/embeddedserver.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWebEngineView>
#include <QtTest>

class TestPlaybackE2e final : public QObject
{
    Q_OBJECT

private:
    E2eProgram m_program;

    ZavrekApp* app() const { return m_program.app(); }
    MainWindow* window() const { return m_program.window(); }

    WebEnginePane* pane(PaneId id) const { return m_program.pane(id); }
    QString location(PaneId id) const { return pane(id)->locationUrl(); }

    void clickChannel(const QString& id)
    {
        QVERIFY2(::clickChannel(pane(PaneId::Menu), id), qPrintable("no channel " + id));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_program.start());
        QVERIFY(app()->embeddedServer());
        // The menu is ready once its channels are in the page.
        QVERIFY(waitForMenu(pane(PaneId::Menu), 30000));
    }

    void pickingAChannelPlaysIt()
    {
        const QString base = app()->embeddedServer()->baseUrl();
        const QString bannerBefore = location(PaneId::Banner);
        clickChannel("zavrek.studio");

        QVERIFY(waitFor([&] { return location(PaneId::Player).contains("wmp_player2.asp?url="); },
                        20000));
        QVERIFY(location(PaneId::Player).startsWith(base + "/wmp_player2.asp?url="));
        QVERIFY(window()->frame(FrameId::Player)->isVisible());
        QVERIFY(pane(PaneId::Player)->isVisible());
        // The centre advertisement is emptied, the banner gets a fresh advertisement.
        QVERIFY(waitFor([&] { return location(PaneId::Centre) == "about:blank"; }, 10000));
        QVERIFY(waitFor(
            [&] {
                const QString banner = location(PaneId::Banner);
                return banner != bannerBefore &&
                       banner.startsWith(base + "/reklamgoster_728_v35.asp?zavrekreklam=1&a=");
            },
            10000));

        // The channel's name, which holds the category word "TV", reaches the line.
        QVERIFY(waitFor(
            [&] { return visible(window()->nowPlayingLabel()->text()) == "Zavrek Stüdyo TV"; },
            20000));
        QVERIFY(waitFor([&] { return window()->fullScreenButton()->isVisible(); }, 10000));

        // The stream itself plays in the player page.
        QVERIFY(waitForPlaying(pane(PaneId::Player), 30000));
    }

    void tickerShowsServerMessagesInTheServerColour()
    {
        // The ticker reloads with every playback start and types its first message.
        QVERIFY(waitFor([&] { return !window()->tickerLabel()->text().isEmpty(); }, 20000));
        QVERIFY(
            waitFor([&] { return window()->tickerLabel()->styleSheet().contains("#"); }, 10000));
        const QString sheet = window()->tickerLabel()->styleSheet();
        // The server sends its theme's light colour, not the label's starting green.
        QVERIFY2(!sheet.contains("rgb(0,128,0)") && !sheet.contains("#008000"), qPrintable(sheet));
    }

    void fullScreenAndBack()
    {
        QVERIFY(window()->fullScreenButton()->isVisible());
        const QString before = location(PaneId::Player);
        QTest::mouseClick(window()->fullScreenButton(), Qt::LeftButton);

        QVERIFY(waitFor([&] { return fullScreenWindow() != nullptr; }, 10000));
        FullScreenWindow* full = fullScreenWindow();
        QVERIFY(waitFor([&] { return location(PaneId::Player) == "about:blank"; }, 10000));
        const QString videoBase =
            app()->embeddedServer()->baseUrl() + "/video/player_full.asp?video_id=";
        QVERIFY(waitFor(
            [&] {
                auto* p = static_cast<WebEnginePane*>(full->pane());
                return p->locationUrl().startsWith(videoBase) &&
                       p->locationUrl().size() > videoBase.size();
            },
            10000));

        QTest::keyRelease(full, Qt::Key_Escape);
        QVERIFY(waitFor([&] { return fullScreenWindow() == nullptr; }, 10000));
        QVERIFY(waitFor([&] { return location(PaneId::Player) == before; }, 15000));
        QVERIFY(waitFor([&] { return window()->fullScreenButton()->isVisible(); }, 10000));
    }

    void stoppedServerSendsPanesToTheirFallbacksWithoutSpinning()
    {
        app()->embeddedServer()->stop();
        int playerNavigations = 0;
        connect(pane(PaneId::Player), &BrowserPane::navigateError, this,
                [&] { ++playerNavigations; });
        // The menu page is still on screen: another channel is picked there.
        clickChannel("zavrek.ezgi");
        // The player page fails, then its fallback on the same server: the pane
        // shows the program's own offline page.
        QVERIFY(
            waitFor([&] { return PaneFallbacks::isOfflinePage(location(PaneId::Player)); }, 20000));
        // Over six seconds the player page is tried again a few times at growing
        // intervals, not hundreds of times.
        QTest::qWait(6000);
        QVERIFY2(playerNavigations >= 2 && playerNavigations <= 8,
                 qPrintable(QString::number(playerNavigations)));
    }

    void closeButtonEndsEverything()
    {
        // Something that outlives the main window would keep the program running.
        QTest::mouseClick(window()->optionsButton(), Qt::LeftButton);
        QVERIFY(waitFor(
            [&] {
                auto* dialog = app()->optionsDialog()->dialog();
                return dialog && dialog->isVisible();
            },
            5000));

        QTest::mouseClick(window()->closeButton(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(waitFor([&] { return !window()->isVisible(); }, 10000));
        QVERIFY(app()->controller()->state().closing);
        QVERIFY(app()->playback()->selectionHolder().text().isEmpty());
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName() + " " + w->windowTitle()));
    }

    void cleanupTestCase() { m_program.stop(); }
};

int main(int argc, char** argv)
{
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestPlaybackE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_playback_e2e.moc"
