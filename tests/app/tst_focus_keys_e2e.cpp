// Keys that belong to what has the focus, in the whole program on its embedded
// server: the menu's channel rows keep their arrows, the colour panel's sliders
// their page keys, and F7 shows the newest announcement again only as an
// announcement popup would show (not at all when popups are turned off, and for
// as long as an announcement stays).
#include "app/ui/colourpanel.h"
#include "app/ui/listsbridge.h"
#include "app/ui/mainwindow.h"
#include "app/ui/picturebutton.h"
#include "app/ui/zavrekapp.h"
#include "base/announcementfiles.h"
#include "base/quotedrecord.h"
#include "base/settingsfiles.h"
#include "lists/ui/listwindow.h"
#include "news/announcementpoller.h"
#include "news/ui/lazypopuphost.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"
#include "playback/channelswitcher.h"
#include "popups/popuphost.h"
#include "popups/popupstack.h"
#include "popups/ui/popupsystem.h"
#include "support/e2epages.h"
#include "support/e2eprogram.h"

#include <QApplication>
#include <QScrollBar>
#include <QWebEngineView>
#include <QtTest>

class TestFocusKeysE2e final : public QObject
{
    Q_OBJECT

private:
    E2eProgram m_program;

    ZavrekApp* app() const { return m_program.app(); }
    MainWindow* window() const { return m_program.window(); }
    WebEnginePane* menu() const { return m_program.pane(PaneId::Menu); }
    // The text of the menu page's focused element while the page has the focus.
    QString focusedInMenu() const
    {
        const QWidget* focus = QApplication::focusWidget();
        const QWidget* view = menu()->view();
        if (!focus || !(focus == view || view->isAncestorOf(focus)))
            return {};
        return runJs(menu(), "document.activeElement === document.body ? '' : "
                             "document.activeElement.textContent.trim()")
            .toString();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        if (!window()->isActiveWindow()) {
            QApplication::setActiveWindow(window());
            QVERIFY(QTest::qWaitForWindowActive(window()));
        }
        QWidget* target = QApplication::focusWidget();
        QVERIFY2(target, "nothing has the keyboard focus");
        QTest::keyClick(target, key, modifiers);
    }
    void setPopups(bool on)
    {
        const ProgramFolder folder(m_program.home());
        const SettingsFiles settings(folder);
        QStringList fields = settings.readSettingsRecord(5);
        while (fields.size() < 5)
            fields << QStringLiteral("0");
        QVERIFY(settings.writeSettingsRecord(on ? 1 : 0, fields.at(1).toInt(), fields.at(2).toInt(),
                                             fields.at(3).toInt(), fields.at(4)));
    }
    int popupsShown() const
    {
        const PopupSystem* system = app()->popupHost()->loaded();
        return system ? system->host().popups().count() : 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_program.start());
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QVERIFY(waitForMenu(menu(), 30000));
        QVERIFY(waitFor([&] { return app()->channels()->canSwitch(); }, 10000));
    }

    void cleanupTestCase() { m_program.stop(); }

    // As a new user finds it: Tab into the menu's channels, then the arrows walk
    // the rows.
    void aChannelRowKeepsItsArrows()
    {
        const QString first = QStringLiteral("Zavrek Canlı");
        for (int i = 0; i < 40 && !focusedInMenu().contains(first); ++i) {
            press(Qt::Key_Tab);
            QTest::qWait(50);
        }
        QVERIFY2(focusedInMenu().contains(first), qPrintable(focusedInMenu()));
        press(Qt::Key_Down);
        QVERIFY(waitFor([&] { return !focusedInMenu().contains(first); }, 5000));
        const QString second = focusedInMenu();
        press(Qt::Key_Down);
        QVERIFY(waitFor([&] { return focusedInMenu() != second; }, 5000));
        press(Qt::Key_Up);
        QVERIFY(waitFor([&] { return focusedInMenu() == second; }, 5000));
    }

    // The colour panel's sliders move by a page; no channel changes meanwhile.
    void theColourSlidersTakeThePageKeys()
    {
        window()->themeLeftArrow()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return, Qt::ShiftModifier);
        QScrollBar* hue = window()->colourPanel()->hueSlider();
        QVERIFY(waitFor([&] { return hue->isVisible(); }, 5000));
        hue->setFocus(Qt::TabFocusReason);
        QVERIFY(hue->hasFocus());
        hue->setValue((hue->minimum() + hue->maximum()) / 2);
        const int middle = hue->value();
        press(Qt::Key_PageDown);
        QVERIFY2(hue->value() != middle, "Page Down did not reach the slider");
        const int moved = hue->value();
        press(Qt::Key_PageUp);
        QCOMPARE(hue->value(), middle);
        QVERIFY(moved != middle);
        window()->setFocus();
    }

    // The main window's own keys, installed from the key table, work wherever its
    // focus is: Ctrl+L opens the lists window from the menu's search field too.
    void theMainWindowsOwnKeysWorkFromATextField()
    {
        menu()->view()->setFocus();
        runJs(menu(), "document.getElementById('q').focus()");
        QVERIFY(waitFor(
            [&] { return runJs(menu(), "document.activeElement.id").toString() == "q"; }, 5000));
        press(Qt::Key_L, Qt::ControlModifier);
        QVERIFY(waitFor(
            [&] { return app()->lists()->window() && app()->lists()->window()->isVisible(); },
            5000));
        app()->lists()->window()->close();
        QApplication::setActiveWindow(window());
        QVERIFY(QTest::qWaitForWindowActive(window()));
        window()->setFocus();
    }

    // F7 is the newest announcement once more, as announcements pop up.
    void f7ShowsTheNewestAnnouncementAsAnnouncementsShow()
    {
        QVERIFY(writeFileAtomically(
            QDir(m_program.home()).filePath(AnnouncementFiles::newsFileName()),
            QuotedRecord::format({QStringLiteral("Yeni kanallar eklendi")}).toUtf8()));
        window()->setFocus();

        setPopups(false);
        press(Qt::Key_F7);
        QTest::qWait(200);
        QCOMPARE(popupsShown(), 0);

        setPopups(true);
        press(Qt::Key_F7);
        QVERIFY(waitFor([&] { return popupsShown() == 1; }, 5000));
        QCOMPARE(app()->popupHost()->loaded()->host().showDelay(),
                 AnnouncementPoller::kPopupShowDelayMs);
        press(Qt::Key_F8);
    }
};

int main(int argc, char** argv)
{
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestFocusKeysE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_focus_keys_e2e.moc"
