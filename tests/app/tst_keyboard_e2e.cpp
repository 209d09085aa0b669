// The whole program with the keyboard alone, from a fresh program folder: Tab
// reaches the options button, Space opens the dialog, Tab moves in it, Esc
// closes it; Tab goes on into the menu's page, where typing finds a channel and
// Enter starts it. No mouse event reaches any window of the program.
#include "app/ui/mainwindow.h"
#include "app/ui/zavrekapp.h"
#include "options/ui/optionsdialog.h"
#include "options/ui/optionsdialoglauncher.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"
#include "support/e2epages.h"
#include "support/e2eprogram.h"

#include "service/embeddedserver.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Counts every mouse event the application delivers.
class MouseWatch final : public QObject
{
public:
    int seen = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
            ++seen;
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

class TestKeyboardE2e final : public QObject
{
    Q_OBJECT

private:
    E2eProgram m_program;
    MouseWatch m_mouse;

    ZavrekApp* app() const { return m_program.app(); }
    MainWindow* window() const { return m_program.window(); }

    WebEnginePane* pane(PaneId id) const { return m_program.pane(id); }

    // Keys go where the user's keys go: to the widget with the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        QVERIFY2(target, "nothing has the keyboard focus");
        QTest::keyClick(target, key, modifiers);
    }

    bool menuHasFocus() const
    {
        const QWidget* focus = QApplication::focusWidget();
        const QWidget* menu = pane(PaneId::Menu)->view();
        return focus && (focus == menu || menu->isAncestorOf(focus));
    }

private slots:
    void initTestCase()
    {
        qApp->installEventFilter(&m_mouse);
        QVERIFY(m_program.start());
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QVERIFY(waitForMenu(pane(PaneId::Menu), 30000));
    }

    void cleanupTestCase()
    {
        qApp->removeEventFilter(&m_mouse);
        m_program.stop();
    }

    void theOptionsDialogOpensAndClosesWithKeys()
    {
        // From the start: caption buttons, theme arrows, then the options button.
        for (int i = 0; i < 6; ++i)
            press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window()->optionsButton());
        press(Qt::Key_Space);
        OptionsDialog* dialog = app()->optionsDialog()->dialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // Tab moves between the dialog's controls.
        QWidget* first = QApplication::focusWidget();
        QVERIFY(first && first->window() == dialog);
        press(Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != first);
        QCOMPARE(QApplication::focusWidget()->window(), dialog);
        press(Qt::Key_Escape);
        QVERIFY(waitFor([this] { return !app()->optionsDialog()->dialog(); }));
        // A window manager gives the activation back to the main window; the test's
        // X server has none.
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QCOMPARE(QApplication::focusWidget(), window()->optionsButton());
    }

    void aChannelStartsWithKeys()
    {
        // On from the options button past the lists button (the full-screen button
        // is hidden before anything plays) into the menu's page: its search field
        // comes first.
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window()->listsButton());
        press(Qt::Key_Tab);
        QVERIFY(menuHasFocus());
        QVERIFY(waitFor(
            [&] {
                return runJs(pane(PaneId::Menu), "document.activeElement.id").toString() == "q";
            },
            10000));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Haber"));
        QVERIFY(waitFor(
            [&] {
                return runJs(pane(PaneId::Menu), "document.getElementById('q').value").toString() ==
                       "Haber";
            },
            10000));
        press(Qt::Key_Return);

        QVERIFY(waitFor(
            [&] { return pane(PaneId::Player)->locationUrl().contains("wmp_player2.asp?url="); },
            20000));
        QVERIFY(waitFor(
            [&] { return visible(window()->nowPlayingLabel()->text()) == "Zavrek Haber"; }, 20000));
        QVERIFY(waitForPlaying(pane(PaneId::Player), 30000));
        QCOMPARE(m_mouse.seen, 0);
    }
};

int main(int argc, char** argv)
{
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestKeyboardE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyboard_e2e.moc"
