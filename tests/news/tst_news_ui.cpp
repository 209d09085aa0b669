#include "app/ui/mainwindow.h"
#include "app/ui/zavrekapp.h"
#include "base/programfolder.h"
#include "news/announcementpoller.h"
#include "news/ui/lazypopuphost.h"
#include "options/ui/optionsdialog.h"
#include "options/ui/optionsdialoglauncher.h"
#include "panes/ui/webengineenvironment.h"
#include "popups/ui/popupwindow.h"
#include "support/e2epages.h"
#include "support/fakes.h"
#include "support/loopbackhttpserver.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {

bool popupShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<PopupWindow*>(w) && w->isVisible())
            return true;
    return false;
}

// The picture shows in this phase of the blinking.
bool lit(const QLabel* icon)
{
    return icon->isVisible() && !icon->pixmap().isNull();
}

} // namespace

// The announcement icon of the program's own main window, on the test's X server:
// where it sits, what it says, that it stays hidden until an announcement comes,
// then blinks, and that a click on it opens the options dialog and stops it. Each
// test function gets the whole program afresh, with its own home and server.
class TestNewsUi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<ZavrekApp> m_app;
    MainWindow* m_window = nullptr;

private slots:
    void init();
    void theIconOfTheMainWindow();
    void aNewAnnouncementBlinksItAndPopsUp();
    void aClickOpensTheOptionsDialogAndStopsTheBlinking();
    void theKeyboardFocusStaysOnTheBlinkingIcon();
    void popupHostIsCreatedOnlyWhenAsked();
    void cleanup();
};

void TestNewsUi::init()
{
    m_home = std::make_unique<TempHome>();
    {
        QFile settings(m_home->file(QStringLiteral("settings.dat")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("\"1\",\"0\",\"0\",\"0\",\"mavi\"\r\n");
    }
    m_server = std::make_unique<LoopbackHttpServer>();
    // An announcement page with nothing to announce, whichever language folder
    // the machine's locale picks.
    for (const char* folder : {"/zavrek_tr_v3/", "/zavrek_eng_v3/"})
        m_server->setPage(QLatin1String(folder) + QLatin1String("duyuru_oku.asp"),
                          QByteArrayLiteral("<html><body></body></html>"));
    QVERIFY(m_server->listen());
    ZavrekApp::Options options;
    options.home = m_home->path();
    options.cli.content = m_server->baseUrl();
    m_app = std::make_unique<ZavrekApp>(options);
    QVERIFY2(m_app->start(), qPrintable(m_app->errorText()));
    m_window = m_app->mainWindow();
    // The panes load once the window is on screen, so no completion is missed.
    QSignalSpy loaded(m_window->webPane(PaneId::News), &BrowserPane::navigateComplete2);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The start-up load of the announcement page is in and examined.
    QVERIFY(!loaded.isEmpty() || loaded.wait(30000));
    QVERIFY(waitForEarlierBodyReads(m_window->webPane(PaneId::News)));
}

void TestNewsUi::cleanup()
{
    m_window = nullptr;
    m_app.reset();
    m_server.reset();
    m_home.reset();
}

void TestNewsUi::theIconOfTheMainWindow()
{
    QLabel* icon = m_window->newsIcon();
    QVERIFY(icon);
    QCOMPARE(icon->parentWidget(), m_window);
    QCOMPARE(icon->geometry(), QRect(705, 595, 16, 12));
    QCOMPARE(icon->toolTip(), QStringLiteral("Okunmamış Yeni İletiler Var"));
    QVERIFY(!icon->pixmap().isNull());
    // Hidden after the start-up examination, and no blinking started: only the
    // blink timer ever shows the icon.
    QVERIFY(icon->isHidden());
    QVERIFY(!m_app->announcements()->isBlinking());
}

void TestNewsUi::aNewAnnouncementBlinksItAndPopsUp()
{
    QLabel* icon = m_window->newsIcon();
    QVERIFY(!popupShown());
    m_app->announcements()->examineBody(QStringLiteral("Yeni kanal eklendi<BR>"));
    QVERIFY(m_app->announcements()->isBlinking());
    QTRY_VERIFY_WITH_TIMEOUT(lit(icon), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!lit(icon), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(lit(icon), 2000);
    // The settings allow popups: one slides in.
    QTRY_VERIFY_WITH_TIMEOUT(popupShown(), 5000);
}

void TestNewsUi::aClickOpensTheOptionsDialogAndStopsTheBlinking()
{
    QLabel* icon = m_window->newsIcon();
    m_app->announcements()->examineBody(QStringLiteral("Yeni kanal eklendi<BR>"));
    QTRY_VERIFY_WITH_TIMEOUT(icon->isVisible(), 2000);
    QTest::mouseClick(icon, Qt::LeftButton, {}, QPoint(8, 6));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_app->optionsDialog()->dialog() && m_app->optionsDialog()->dialog()->isVisible(), 5000);
    // The blink timer is off, so the icon stays hidden.
    QVERIFY(!m_app->announcements()->isBlinking());
    QVERIFY(icon->isHidden());
    // The history the dialog lists holds the announcement.
    OptionsDialog* dialog = m_app->optionsDialog()->dialog();
    QTRY_VERIFY(!dialog->historyPending());
    QCOMPARE(dialog->historyCount(), 1);
    QVERIFY(dialog->historyLine(0).endsWith(QStringLiteral("\tYeni kanal eklendi")));
    dialog->close();
}

// Reached with Tab, the icon keeps the focus through the blinking, so Space or
// Enter can open the announcements; it goes only when the blinking stops.
void TestNewsUi::theKeyboardFocusStaysOnTheBlinkingIcon()
{
    QLabel* icon = m_window->newsIcon();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_app->announcements()->examineBody(QStringLiteral("Yeni kanal eklendi<BR>"));
    QTRY_VERIFY_WITH_TIMEOUT(lit(icon), 2000);
    icon->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), icon);
    for (int phase = 0; phase < 2; ++phase) {
        QTRY_VERIFY_WITH_TIMEOUT(!lit(icon), 2000);
        QCOMPARE(QApplication::focusWidget(), icon);
        QTRY_VERIFY_WITH_TIMEOUT(lit(icon), 2000);
        QCOMPARE(QApplication::focusWidget(), icon);
    }
    m_app->announcements()->stopBlinking();
    QVERIFY(icon->isHidden());
    QVERIFY(QApplication::focusWidget() != icon);
}

void TestNewsUi::popupHostIsCreatedOnlyWhenAsked()
{
    TempHome home;
    ProgramFolder folder(home.path());
    LazyPopupHost popups(folder);
    QVERIFY(!popups.isLoaded());
    popups.setShowDelay(10000);
    QVERIFY(popups.isLoaded());
    popups.addPopup(QStringLiteral("Duyuru"));
    popups.release();
    QVERIFY(!popups.isLoaded());
    // Asking again brings a fresh host.
    popups.addPopup(QStringLiteral("Duyuru"));
    QVERIFY(popups.isLoaded());
}

int main(int argc, char** argv)
{
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestNewsUi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_news_ui.moc"
