// The player page's requests that act beyond the page, against the whole program:
// the real web engine on the embedded reference server, stand-ins for the
// desktop's players first on the PATH. A page may ask; only the user's own click
// in the player, seen by the program, makes the request count, once, and for the
// channel the program plays.
#include "app/ui/mainwindow.h"
#include "app/ui/zavrekapp.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"
#include "playback/sleeptimer.h"
#include "support/e2epages.h"
#include "support/fakeplayerprogram.h"
#include "support/privatesessionbus.h"

#include "service/embeddedserver.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Longer than the program takes to act on an answer of the page.
constexpr int kSettleMs = 2500;

} // namespace

class TestPlayerRequestsE2e final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    FakePlayerProgram m_players;
    std::unique_ptr<ZavrekApp> m_app;
    MainWindow* m_window = nullptr;

    WebEnginePane* player() const { return m_window->webPane(PaneId::Player); }
    SleepTimer::Setting sleep() const { return m_app->sleepTimer()->setting(); }

    // The page's word: an answer dispatched by a script of the page.
    void pageAnswers(const QString& answer)
    {
        QSignalSpy reports(player(), &BrowserPane::mediaReport);
        runJs(player(), QStringLiteral("document.dispatchEvent(new CustomEvent("
                                       "'zavrek-player-answer',{detail:JSON.stringify(%1)}))")
                            .arg(answer));
        // The program has read it.
        QVERIFY(waitFor([&] { return !reports.isEmpty(); }, 10000));
    }

    // Adds a button to the player page that gives `answer` when pressed.
    void addButton(const QString& id, const QString& answer)
    {
        runJs(player(), QStringLiteral("(function(){var b=document.createElement('button');"
                                       "b.id='%1';b.textContent='%1';b.style.cssText="
                                       "'position:fixed;left:40px;top:40px;width:120px;"
                                       "height:60px;z-index:99999';b.addEventListener('click',"
                                       "function(){document.dispatchEvent(new CustomEvent("
                                       "'zavrek-player-answer',{detail:JSON.stringify(%2)}));});"
                                       "document.body.appendChild(b);})()")
                            .arg(id, answer));
    }

    // The user clicks the element of the player page, with the mouse.
    bool click(const QString& selector)
    {
        const QStringList at =
            runJs(player(), QStringLiteral("(function(){var e=document.querySelector('%1');"
                                           "if(!e)return '';var r=e.getBoundingClientRect();"
                                           "return (r.left+r.width/2)+','+(r.top+r.height/2);})()")
                                .arg(selector))
                .toString()
                .split(QLatin1Char(','));
        if (at.size() != 2)
            return false;
        QWidget* input = player()->view()->focusProxy();
        const double zoom = player()->view()->zoomFactor();
        const QPoint point(qRound(at[0].toDouble() * zoom), qRound(at[1].toDouble() * zoom));
        QTest::mouseMove(input, point);
        QTest::mouseClick(input, Qt::LeftButton, {}, point);
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(m_players.isValid());
        ZavrekApp::Options options;
        options.home = m_home.path();
        m_app = std::make_unique<ZavrekApp>(options);
        QVERIFY2(m_app->start(), qPrintable(m_app->errorText()));
        m_window = m_app->mainWindow();
        QVERIFY(waitForMenu(m_window->webPane(PaneId::Menu), 30000));
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QVERIFY(clickChannel(m_window->webPane(PaneId::Menu), QStringLiteral("zavrek.studio")));
        QVERIFY(
            waitFor([&] { return player()->locationUrl().contains("url=zavrek.studio"); }, 20000));
        QVERIFY(waitFor(
            [&] { return runJs(player(), "!!document.getElementById('sleep')").toBool(); }, 20000));
        QCOMPARE(sleep(), SleepTimer::Setting::Off);
    }

    // A page that asks by itself, as often as it likes, gets nothing: no player
    // starts, the sleep timer stays as it was.
    void thePagesWordAloneDoesNothing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("outside player on an address")
            << "{op:'external',url:'http://127.0.0.1:9/live/1.ts'}";
        QTest::newRow("outside player for the selection")
            << "{op:'external',channel:'zavrek.studio',url:'http://127.0.0.1:9/live/1.ts'}";
        QTest::newRow("sleep") << "{op:'sleep'}";
    }
    void thePagesWordAloneDoesNothing()
    {
        QFETCH(QString, answer);
        const QStringList starts = m_players.starts();
        const SleepTimer::Setting before = sleep();
        for (int i = 0; i < 3; ++i)
            pageAnswers(answer);
        QTest::qWait(kSettleMs);
        QCOMPARE(sleep(), before);
        QCOMPARE(m_players.starts(), starts);
    }

    // The page's own sleep button, clicked: one step, and the page cannot take
    // more steps out of the same click.
    void aClickOnTheSleepButtonStepsOnce()
    {
        m_app->sleepTimer()->set(SleepTimer::Setting::Off);
        QVERIFY(click(QStringLiteral("#sleep")));
        QVERIFY(waitFor([&] { return sleep() == SleepTimer::Setting::Minutes15; }, 10000));
        pageAnswers(QStringLiteral("{op:'sleep'}"));
        pageAnswers(QStringLiteral("{op:'sleep'}"));
        QTest::qWait(kSettleMs);
        QCOMPARE(sleep(), SleepTimer::Setting::Minutes15);
        // The next click is the next step.
        QVERIFY(click(QStringLiteral("#sleep")));
        QVERIFY(waitFor([&] { return sleep() == SleepTimer::Setting::Minutes30; }, 10000));
        m_app->sleepTimer()->set(SleepTimer::Setting::Off);
    }

    // A click on a button whose answer names a channel other than the one the
    // program plays starts nothing, and neither does the page's word after it.
    void aClickForAnotherChannelStartsNothing()
    {
        addButton(QStringLiteral("other"), QStringLiteral("{op:'external',channel:'zavrek.other',"
                                                          "url:'http://127.0.0.1:9/other.ts'}"));
        const QStringList starts = m_players.starts();
        QSignalSpy reports(player(), &BrowserPane::mediaReport);
        QVERIFY(click(QStringLiteral("#other")));
        QVERIFY(waitFor([&] { return !reports.isEmpty(); }, 10000));
        pageAnswers(QStringLiteral("{op:'external',url:'http://127.0.0.1:9/live/1.ts'}"));
        QTest::qWait(kSettleMs);
        QCOMPARE(m_players.starts(), starts);
    }

    // The user's click on a button that asks for the outside player: it starts
    // once, on an address of the program's own server, not on the one the page
    // names; the page's word after it starts nothing more.
    void aClickStartsThePlayerOnceOnTheServersAddress()
    {
        const QStringList before = m_players.starts();
        addButton(QStringLiteral("mine"),
                  QStringLiteral("{op:'external',url:'http://127.0.0.1:9/john/s3cret/1.ts'}"));
        QVERIFY(click(QStringLiteral("#mine")));
        QVERIFY(waitFor([&] { return m_players.starts().size() > before.size(); }, 10000));
        const QString started = m_players.starts().constLast();
        QVERIFY2(started.startsWith(QStringLiteral("mpv -- ") + m_app->embeddedServer()->baseUrl() +
                                    '/'),
                 qPrintable(started));
        QVERIFY2(!started.contains(QLatin1String("s3cret")), qPrintable(started));
        pageAnswers(QStringLiteral("{op:'external'}"));
        QTest::qWait(kSettleMs);
        QCOMPARE(m_players.starts().size(), before.size() + 1);
    }

    void cleanupTestCase() { m_app.reset(); }
};

int main(int argc, char** argv)
{
    // Before the application object: it may open the session bus already.
    PrivateSessionBus bus;
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestPlayerRequestsE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_player_requests_e2e.moc"
