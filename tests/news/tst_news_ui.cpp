#include "base/programfolder.h"
#include "base/programstate.h"
#include "news/announcementpoller.h"
#include "news/ui/labelannouncementicon.h"
#include "news/ui/lazypopuphost.h"
#include "panes/qtpanetimer.h"
#include "popups/popuphost.h"
#include "popups/popupstack.h"
#include "popups/ui/popupsystem.h"
#include "support/fakebrowserpane.h"
#include "support/fakes.h"

#include <QFile>
#include <QLabel>
#include <QtTest>

// The poll with its real parts: Qt timers, the main window's kind of icon label and
// the real popup host, on the test's X server.
class TestNewsUi : public QObject
{
    Q_OBJECT

private slots:
    void newAnnouncementBlinksTheLabelAndPopsUp();
    void popupHostIsCreatedOnlyWhenAsked();
};

void TestNewsUi::newAnnouncementBlinksTheLabelAndPopsUp()
{
    TempHome home;
    ProgramFolder folder(home.path());
    {
        QFile settings(home.file(QStringLiteral("settings.dat")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("\"1\",\"0\",\"0\",\"0\",\"mavi\"\r\n");
    }
    ProgramState state;
    state.language = QStringLiteral("Turkish");
    FakeBrowserPane webBrowser4;
    QWidget window;
    window.resize(800, 640);
    auto* newsIcon = new QLabel(&window);
    newsIcon->setGeometry(705, 595, 16, 12);
    newsIcon->setToolTip(QStringLiteral("Okunmamış Yeni İletiler Var"));
    newsIcon->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    LabelAnnouncementIcon icon(newsIcon);
    LazyPopupHost popups(folder);
    AnnouncementPoller poller(state, folder, webBrowser4, icon, popups, QtPaneTimer::factory());

    webBrowser4.setBody(QStringLiteral("Yeni kanal eklendi<BR>"));
    webBrowser4.emitComplete(QStringLiteral("http://content.test/zavrek_tr_v3/duyuru_oku.asp"));

    QVERIFY(popups.isLoaded());
    QCOMPARE(popups.loaded()->host().showDelay(), 10000);
    QCOMPARE(popups.loaded()->host().popups().showDelay(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(popups.loaded()->host().popups().count(), 1, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(newsIcon->isVisible(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!newsIcon->isVisible(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(newsIcon->isVisible(), 2000);

    poller.stopBlinking();
    QVERIFY(!newsIcon->isVisible());
    QTest::qWait(1200);
    QVERIFY(!newsIcon->isVisible());

    popups.release();
    QVERIFY(!popups.isLoaded());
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

QTEST_MAIN(TestNewsUi)
#include "tst_news_ui.moc"
