/*
 * Runs the real full-screen and mini player windows inside a widget application with one shared
 * web engine profile. The tests check the window's frameless black shape and its size, that Escape
 * on the window closes it and reports the close once, and that the controller built on the window
 * factory blanks the small player and restores it on Escape. They also check that each player
 * window names its pane apart from the main panes, and that the mini player labels its controls in
 * the chosen language. keyTarget picks the widget that synthetic keys are sent to.
 */
#include "base/serverbases.h"
#include "panes/paneid.h"
#include "panes/textholder.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"
#include "playback/fullscreencontroller.h"
#include "playback/ui/fullscreenwindow.h"
#include "playback/ui/miniplayerwindow.h"
#include "support/fakebrowserpane.h"
#include "support/fakes.h"

#include <QApplication>
#include <QPointer>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWebEngineProfile>
#include <QtTest>

class TestPlaybackFullScreenUi : public QObject
{
    Q_OBJECT

private slots:
    // Created once with the test object as parent, so every test's windows share one profile until
    // the test object goes away.
    void initTestCase() { m_profile = new QWebEngineProfile(this); }
    void windowShape();
    void escapeClosesWherever();
    void controllerRestoresPlayer();
    void playerWindowsNameTheirOwnPanes();
    void miniPlayerNamesItsControlsInTheProgramsLanguage_data();
    void miniPlayerNamesItsControlsInTheProgramsLanguage();

private:
    // Sends keys to the focused widget when it belongs to this window; otherwise to the web view's
    // focus proxy if it has one, else the view itself, so Escape reaches the window whether or not
    // focus has settled yet.
    static QWidget* keyTarget(FullScreenWindow& window)
    {
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus->window() == &window)
            return focus;
        QWidget* view = window.webPane()->view();
        return view->focusProxy() ? view->focusProxy() : view;
    }

    QWebEngineProfile* m_profile = nullptr;
    // Passed by address to every window as its outside browser; no test here looks at what it
    // receives.
    FakeExternalBrowser m_browser;
};

void TestPlaybackFullScreenUi::windowShape()
{
    // Counts calls of the close callback; resizing and leaving full screen must never raise it.
    int closed = 0;
    FullScreenWindow window(m_profile, &m_browser, [&] { ++closed; });
    window.showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window.windowTitle(), QStringLiteral("Full Screen - Zavrek Media Center"));
    QCOMPARE(window.palette().color(QPalette::Window), QColor(Qt::black));
    const QScreen* screen = window.screen();
    // QTRY_ because the window reaches the full screen size only after the window system has
    // handled the show.
    QTRY_COMPARE(window.size(), screen->geometry().size());
    // The pane is 20 pixels wider than the window, so its scroll bar lies outside.
    QCOMPARE(window.webPane()->geometry(), QRect(0, 0, window.width() + 20, window.height()));

    window.showNormal();
    // At 640 by 480 the pane must become 660 by 480, so the overhang follows every resize, not
    // only the first show.
    window.resize(640, 480);
    QTRY_COMPARE(window.webPane()->geometry(), QRect(0, 0, 660, 480));
    QCOMPARE(closed, 0);
}

void TestPlaybackFullScreenUi::escapeClosesWherever()
{
    int closed = 0;
    FullScreenWindow window(m_profile, &m_browser, [&] { ++closed; });
    window.webPane()->navigate(QStringLiteral("about:blank"));
    window.showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Other keys do nothing.
    QTest::keyRelease(keyTarget(window), Qt::Key_A);
    QTest::keyRelease(keyTarget(window), Qt::Key_Return);
    QVERIFY(window.isVisible());
    QCOMPARE(closed, 0);

    QTest::keyRelease(keyTarget(window), Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    QCOMPARE(closed, 1);

    // Escape in another window does not reach it; a second close reports nothing.
    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    window.showAndFocus();
    // The key goes straight to the other widget rather than through keyTarget, so the full-screen
    // window must not see it.
    QTest::keyRelease(&other, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    window.close();
    QCOMPARE(closed, 1);
}

void TestPlaybackFullScreenUi::controllerRestoresPlayer()
{
    ServerBases bases;
    // A loopback base lets the test read the expected player_full.asp address back from the real
    // view without depending on any page arriving.
    bases.video = QStringLiteral("http://127.0.0.1:9");
    TextHolder selection;
    selection.setText(QStringLiteral("id=1?id=42*son"));
    FakeBrowserPane player;
    const QString playing = QStringLiteral("http://127.0.0.1:9/wmp_player2.asp?url=a&b=c");
    player.setLocation(playing);
    QWidget owner;
    // The factory parents the window on owner, which is how findChild finds it below.
    FullScreenController controller(bases, selection, &player,
                                    FullScreenWindow::factory(m_profile, &m_browser, &owner));

    controller.enter();
    auto* window = owner.findChild<FullScreenWindow*>();
    QVERIFY(window);
    // QPointer becomes null when the window is deleted, so the test can wait for disposal without
    // holding a dangling pointer.
    QPointer<FullScreenWindow> guard(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(player.navigations(), QStringList{"about:blank"});
    // The id 42 is taken from between ?id= and *son in the selection; QTRY_ because the view
    // reports the URL only once the engine has started loading it.
    QTRY_COMPARE(window->webPane()->view()->url().toString(),
                 QStringLiteral("http://127.0.0.1:9/video/player_full.asp?video_id=42"));

    QTest::keyRelease(keyTarget(*window), Qt::Key_Escape);
    // The player address is already restored when the key release returns, before the window is
    // deleted.
    QCOMPARE(player.lastNavigation(), playing);
    QTRY_VERIFY(guard.isNull()); // disposed once the key event was done
    QVERIFY(!controller.isOpen());
}

// The log and the widget tree tell the panes apart by name: the picture's window
// is not the banner.
void TestPlaybackFullScreenUi::playerWindowsNameTheirOwnPanes()
{
    // Gives the mini player a storage path that is removed with dir when the test ends.
    QTemporaryDir dir;
    FullScreenWindow full(m_profile, &m_browser, [] {});
    MiniPlayerWindow mini(m_profile, &m_browser, dir.filePath(QStringLiteral("mini-player")), {},
                          [] {});
    QStringList mainPanes;
    // Collects the name of every main pane id from 0 to PaneCount - 1, so neither player pane may
    // reuse one.
    for (int id = 0; id < PaneCount; ++id)
        mainPanes << paneName(PaneId(id));
    QCOMPARE(full.webPane()->objectName(), QStringLiteral("fullScreenPane"));
    QCOMPARE(mini.webPane()->objectName(), QStringLiteral("miniPane"));
    for (const WebEnginePane* pane : {full.webPane(), mini.webPane()})
        QVERIFY2(!mainPanes.contains(pane->objectName()), qPrintable(pane->objectName()));
}

void TestPlaybackFullScreenUi::miniPlayerNamesItsControlsInTheProgramsLanguage_data()
{
    QTest::addColumn<bool>("turkish");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("volume");
    QTest::newRow("Turkish") << true << QStringList{"Oynat / Duraklat", "Ana pencereye dön (P)"}
                             << "Ses düzeyi";
    QTest::newRow("English") << false << QStringList{"Play / Pause", "Back to the main window (P)"}
                             << "Volume";
}

void TestPlaybackFullScreenUi::miniPlayerNamesItsControlsInTheProgramsLanguage()
{
    QFETCH(bool, turkish);
    QFETCH(QStringList, buttons);
    QFETCH(QString, volume);
    QTemporaryDir dir;
    // Default controls apart from the language flag.
    MiniPlayerWindow::Controls controls;
    controls.turkish = turkish;
    MiniPlayerWindow mini(m_profile, &m_browser, dir.filePath(QStringLiteral("mini-player")),
                          std::move(controls), [] {});
    QStringList tips;
    QStringList names;
    // The lists are compared whole, so the button order is checked too: play/pause first, then
    // back to the main window.
    for (const QToolButton* button : mini.findChildren<QToolButton*>()) {
        tips << button->toolTip();
        names << button->accessibleName();
    }
    QCOMPARE(tips, buttons);
    // Each button's accessible name must equal its tooltip.
    QCOMPARE(names, buttons);
    const QList<QSlider*> sliders = mini.findChildren<QSlider*>();
    QCOMPARE(sliders.size(), 1);
    QCOMPARE(sliders.first()->accessibleName(), volume);
}

int main(int argc, char** argv)
{
    // A custom main rather than QTEST_MAIN so this preparation runs before the QApplication is
    // constructed.
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestPlaybackFullScreenUi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_playback_fullscreen_ui.moc"
