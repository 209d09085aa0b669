#include "app/programfolder.h"
#include "app/programstate.h"
#include "news/announcementpoller.h"
#include "news/ui/labelannouncementicon.h"
#include "news/ui/lazypopuphost.h"
#include "panes/qtpanetimer.h"
#include "popups/frmmain.h"
#include "popups/popupmessages.h"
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
    state.lng = QStringLiteral("Turkish");
    FakeBrowserPane webBrowser4;
    QWidget window;
    window.resize(800, 640);
    auto* iletivar = new QLabel(&window);
    iletivar->setGeometry(705, 595, 16, 12);
    iletivar->setToolTip(QStringLiteral("Okunmamış Yeni İletiler Var"));
    iletivar->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    LabelAnnouncementIcon icon(iletivar);
    LazyPopupHost popups(folder);
    AnnouncementPoller poller(state, folder, webBrowser4, icon, popups, QtPaneTimer::factory());

    webBrowser4.setBody(QStringLiteral("Yeni kanal eklendi<BR>"));
    webBrowser4.emitComplete(QStringLiteral("http://content.test/zavrek_tr_v3/duyuru_oku.asp"));

    QVERIFY(popups.isLoaded());
    QCOMPARE(popups.loaded()->host().showDelay(), 10000);
    QCOMPARE(popups.loaded()->host().popups().ShowDelay(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(popups.loaded()->host().popups().Count(), 1, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(iletivar->isVisible(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!iletivar->isVisible(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(iletivar->isVisible(), 2000);

    poller.stopBlinking();
    QVERIFY(!iletivar->isVisible());
    QTest::qWait(1200);
    QVERIFY(!iletivar->isVisible());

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
    popups.AddPopup(QStringLiteral("Duyuru"));
    popups.release();
    QVERIFY(!popups.isLoaded());
    // Asking again brings a fresh host.
    popups.AddPopup(QStringLiteral("Duyuru"));
    QVERIFY(popups.isLoaded());
}

QTEST_MAIN(TestNewsUi)
#include "tst_news_ui.moc"
