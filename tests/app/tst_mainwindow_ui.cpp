// The main window on the test's X server, put together as the program does it:
// the panes sit in their frames, only a press on the bare background hands the
// window to the system's move loop, and the picture buttons answer real clicks.
#include "app/framelayout.h"
#include "app/ui/colourpanel.h"
#include "app/ui/mainwindow.h"
#include "app/ui/paneframe.h"
#include "app/ui/picturebutton.h"
#include "app/ui/zavrekapp.h"
#include "options/ui/optionsdialog.h"
#include "options/ui/optionsdialoglauncher.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"
#include "support/loopbackhttpserver.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

class TestMainWindowUi final : public QObject
{
    Q_OBJECT

private:
    // Home folder handed to the program, removed with the test object.
    QTemporaryDir m_home;
    LoopbackHttpServer m_server;
    std::unique_ptr<ZavrekApp> m_app;
    // Owned by m_app; re-read each time the program is restarted.
    MainWindow* m_window = nullptr;

    // "window" stands for the main window itself; other names are looked up as object names among
    // its descendants, and null comes back when none matches.
    QWidget* control(const QString& name) const
    {
        if (name == QLatin1String("window"))
            return m_window;
        return m_window->findChild<QWidget*>(name);
    }

    // Content comes from the loopback server, and a failed start reports the program's own error
    // text. Waiting for exposure makes later geometry and mouse checks meet a mapped window.
    void startProgram()
    {
        ZavrekApp::Options options;
        options.home = m_home.path();
        options.cli.content = m_server.baseUrl();
        m_app = std::make_unique<ZavrekApp>(options);
        QVERIFY2(m_app->start(), qPrintable(m_app->errorText()));
        m_window = m_app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

private slots:
    // The server must listen before the start, since the content address is its baseUrl.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(m_server.listen());
        startProgram();
    }

    // Expected frames follow the scroll bar width sb: with sb = 17 the banner frame is 744 by 119
    // and the menu frame 296 by 354.
    void panesSitInTheirFramesWithTheirOwnSize_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("pane");
        QTest::addColumn<QRect>("frameRect");
        QTest::addColumn<QSize>("paneSize");
        // With this style's scroll bars; the frame table itself is tst_startup's.
        const int sb = m_window->scrollBarWidth();
        QTest::newRow("banner") << int(FrameId::Banner) << int(PaneId::Banner)
                                << QRect(38, 68, 762 - (sb + 1), 137 - sb - 1) << QSize(762, 137);
        QTest::newRow("menu") << int(FrameId::Menu) << int(PaneId::Menu)
                              << QRect(488, 215, 295 - (sb - 18), 353 - sb + 18) << QSize(295, 353);
        QTest::newRow("centre") << int(FrameId::Centre) << int(PaneId::Centre)
                                << QRect(38, 215, 468 - (sb + 4), 370 - sb - 1) << QSize(468, 370);
        QTest::newRow("news") << int(FrameId::News) << int(PaneId::News)
                              << QRect(38, 520, 468 - (sb + 4), 64 - sb - 1) << QSize(468, 64);
        // Same origin and width as the centre frame, but one pixel shorter: 370 - (sb + 2) against
        // 370 - sb - 1.
        QTest::newRow("player") << int(FrameId::Player) << int(PaneId::Player)
                                << QRect(38, 215, 468 - (sb + 4), 370 - (sb + 2))
                                << QSize(468, 370);
        QTest::newRow("ticker") << int(FrameId::Ticker) << int(PaneId::Ticker)
                                << QRect(38, 570, 766 - (sb + 3), 20) << QSize(766, 20);
    }

    void panesSitInTheirFramesWithTheirOwnSize()
    {
        QFETCH(int, frame);
        QFETCH(int, pane);
        QFETCH(QRect, frameRect);
        QFETCH(QSize, paneSize);
        PaneFrame* f = m_window->frame(FrameId(frame));
        QVERIFY(f);
        QCOMPARE(f->geometry(), frameRect);
        // The pane's view must be a direct child of its frame; its size is the pane's own, not the
        // frame's.
        QWebEngineView* view = m_window->webPane(PaneId(pane))->view();
        QCOMPARE(view->parentWidget(), f);
        // At (-2, -2): the frame cuts off the pane's border and its scroll bars.
        QCOMPARE(view->geometry(), QRect(QPoint(-2, -2), paneSize));
    }

    // Only a left press on a point with no child widget is expected to start a window move.
    void onlyTheBareBackgroundMovesTheWindow_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QPoint>("at"); // in the target's coordinates
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("moves");

        QTest::newRow("bare background")
            << "window" << QPoint(20, 300) << int(Qt::LeftButton) << true;
        QTest::newRow("right button on the background")
            << "window" << QPoint(20, 300) << int(Qt::RightButton) << false;
        QTest::newRow("ticker label")
            << "tickerLabel" << QPoint(2, 2) << int(Qt::LeftButton) << false;
        QTest::newRow("now-playing label")
            << "nowPlayingLabel" << QPoint(5, 5) << int(Qt::LeftButton) << false;
        QTest::newRow("theme label")
            << "themeLabel" << QPoint(3, 3) << int(Qt::LeftButton) << false;
        QTest::newRow("centre backdrop")
            << "centreBackdrop" << QPoint(10, 10) << int(Qt::LeftButton) << false;
        QTest::newRow("colour panel")
            << "colourPanel" << QPoint(20, 100) << int(Qt::LeftButton) << false;
        QTest::newRow("news icon") << "newsIcon" << QPoint(8, 6) << int(Qt::LeftButton) << false;
    }

    void onlyTheBareBackgroundMovesTheWindow()
    {
        QFETCH(QString, target);
        QFETCH(QPoint, at);
        QFETCH(int, button);
        QFETCH(bool, moves);

        QWidget* widget = control(target);
        QVERIFY2(widget, qPrintable(target));
        // Hidden controls are shown for the press, as they are when they matter.
        const bool wasHidden = widget->isHidden();
        // Shown and raised so childAt finds this widget on top at the point.
        widget->show();
        widget->raise();
        // A window row's point must hit no child; any other row's point must hit the widget
        // itself, otherwise the press would test a different control.
        if (target == QLatin1String("window"))
            QVERIFY2(!m_window->childAt(at), "the point must be bare background");
        else
            QCOMPARE(m_window->childAt(widget->mapTo(m_window, at)), widget);

        // The release is sent too, so no button stays held into the next row; exactly one move
        // start is expected when moving.
        QSignalSpy moved(m_window, &MainWindow::windowMoveStarted);
        QTest::mousePress(widget, Qt::MouseButton(button), {}, at);
        QTest::mouseRelease(widget, Qt::MouseButton(button), {}, at);
        QCOMPARE(moved.count(), moves ? 1 : 0);

        if (wasHidden)
            widget->hide();
        // A press may have opened the options dialog; it is closed so it cannot cover the next
        // row's points.
        if (auto* dialog = m_app->optionsDialog()->dialog())
            dialog->close();
    }

    // Every picture button shows its pressed picture for any mouse button; the
    // caption buttons act on the left one only, while the theme arrows also step
    // on the right one.
    void pictureButtonsPressForAnyButtonAndActOnTheirOwn_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("acts");
        for (const char* target : {"aboutButton", "minimiseButton", "closeButton"}) {
            QTest::addRow("%s, left", target) << target << int(Qt::LeftButton) << true;
            QTest::addRow("%s, right", target) << target << int(Qt::RightButton) << false;
            QTest::addRow("%s, middle", target) << target << int(Qt::MiddleButton) << false;
        }
        // The theme arrow rows expect it to act on left, right and middle alike.
        QTest::newRow("themeRightArrow, left") << "themeRightArrow" << int(Qt::LeftButton) << true;
        QTest::newRow("themeRightArrow, right")
            << "themeRightArrow" << int(Qt::RightButton) << true;
        QTest::newRow("themeRightArrow, middle")
            << "themeRightArrow" << int(Qt::MiddleButton) << true;
    }

    void pictureButtonsPressForAnyButtonAndActOnTheirOwn()
    {
        QFETCH(QString, target);
        QFETCH(int, button);
        QFETCH(bool, acts);

        auto* picture = qobject_cast<PictureButton*>(control(target));
        QVERIFY2(picture, qPrintable(target));
        const QPoint at = picture->rect().center();
        // The button's centre must reach the button itself, not a widget over it.
        QCOMPARE(m_window->childAt(picture->mapTo(m_window, at)), picture);

        BrowserPane* banner = m_window->pane(PaneId::Banner);
        // Reset to a blank page first, so an About click shows as a change of location even when
        // an earlier row left the banner on the About page.
        banner->navigate(m_server.baseUrl() + QStringLiteral("/blank.html"));
        const QString about = m_server.baseUrl() + QStringLiteral("/hakkinda.asp");
        // A theme step is detected by the arrow's tooltip changing.
        const QString themeBefore = m_window->themeRightArrow()->toolTip();
        QSignalSpy closing(m_window, &MainWindow::closing);

        // Hovering first puts the hover picture into `before`, so the check sees the pressed
        // picture and not merely a hover change.
        QTest::mouseMove(picture, at);
        const QImage before = picture->shownPicture();
        QTest::mousePress(picture, Qt::MouseButton(button), {}, at);
        const QImage pressedLook = picture->shownPicture();
        QVERIFY(!pressedLook.isNull());
        QVERIFY2(pressedLook != before, "the pressed picture is not shown");
        QTest::mouseRelease(picture, Qt::MouseButton(button), {}, at);

        // Read right after the release, before any restore changes the window's state.
        const QMap<QString, bool> acted{
            {QStringLiteral("aboutButton"), banner->locationUrl() == about},
            {QStringLiteral("minimiseButton"), m_window->isMinimized()},
            {QStringLiteral("closeButton"), closing.count() > 0},
            {QStringLiteral("themeRightArrow"),
             m_window->themeRightArrow()->toolTip() != themeBefore},
        };
        const bool closed = closing.count() > 0;
        const bool minimised = m_window->isMinimized();
        // Whatever happened, the next row starts with the program on screen.
        if (closed) {
            // After a close the program is rebuilt so the next row has a window; the check that
            // the pressed picture goes away is skipped then.
            m_app.reset();
            startProgram();
        } else {
            QVERIFY2(picture->shownPicture() != pressedLook, "the pressed picture stays");
            if (minimised) {
                m_window->showNormal();
                QVERIFY(QTest::qWaitForWindowExposed(m_window));
            }
        }
        // Every row checks all four effects: only the target's own may show, and only when the row
        // expects it, so "closeButton, right" needs all four false.
        for (auto it = acted.cbegin(); it != acted.cend(); ++it)
            QVERIFY2(it.value() == (acts && it.key() == target), qPrintable(it.key()));
    }

    // Runs inside qExec, so the program is torn down while the QApplication still exists.
    void cleanupTestCase() { m_app.reset(); }
};

int main(int argc, char** argv)
{
    // Called before the QApplication is built, as the web engine's process setup goes first.
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestMainWindowUi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_ui.moc"
