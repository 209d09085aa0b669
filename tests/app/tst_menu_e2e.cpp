// The channel menu in the program's own menu pane, on the real web engine and the
// embedded server: typing narrows the list (Turkish letters folded), the keyboard
// alone picks and plays a channel, which then shows under recently played, and a
// starred channel is still starred after the program is started again on the
// same program folder.
#include "app/ui/mainwindow.h"
#include "app/ui/zavrekapp.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"
#include "support/e2epages.h"
#include "support/e2eprogram.h"

#include "service/embeddedserver.h"

#include <QApplication>
#include <QWebEngineView>
#include <QtTest>

class TestMenuE2e final : public QObject
{
    Q_OBJECT

private:
    E2eProgram m_program;

    ZavrekApp* app() const { return m_program.app(); }

    WebEnginePane* menu() const { return m_program.pane(PaneId::Menu); }
    QVariant js(const QString& script) { return runJs(menu(), script); }
    // The channels the list shows (not the favourites and recent copies).
    int shownRows() { return js("document.querySelectorAll('.row:not(.mine)').length").toInt(); }
    // Keys as the keyboard sends them, to the menu pane's web view.
    void type(const QString& text)
    {
        QWidget* target = menu()->view()->focusProxy();
        QVERIFY(target);
        for (const QChar c : text)
            QTest::keyClick(target, c.toLatin1());
    }
    void key(Qt::Key k) { QTest::keyClick(menu()->view()->focusProxy(), k); }

    void startProgram()
    {
        QVERIFY(m_program.start());
        QVERIFY(app()->embeddedServer());
        QVERIFY(waitFor([&] { return js("window.zavrekMenu ? 1 : 0").toInt() == 1; }, 30000));
    }

private slots:
    void initTestCase() { startProgram(); }

    void typingNarrowsTheList()
    {
        const int all = shownRows();
        QVERIFY2(all >= 6, qPrintable(QString::number(all)));
        menu()->view()->setFocus();
        QVERIFY(waitFor([&] { return menu()->view()->focusProxy()->hasFocus(); }, 5000));
        // "/" goes to the search box, wherever the focus was in the page.
        type(QStringLiteral("/"));
        QVERIFY(waitFor([&] { return js("document.activeElement.id").toString() == "q"; }, 5000));
        // "stu" finds "Zavrek Stüdyo TV" (ü folded), and nothing else.
        type(QStringLiteral("stu"));
        QVERIFY(waitFor([&] { return shownRows() == 1; }, 5000));
        QCOMPARE(js("document.querySelector('.row:not(.mine) .ch').dataset.id").toString(),
                 QStringLiteral("zavrek.studio"));
        QCOMPARE(js("document.getElementById('q').value").toString(), QStringLiteral("stu"));
    }

    void keyboardPlaysAndRecentlyPlayedShowsIt()
    {
        // Down to the one match, Enter plays it through the title protocol.
        key(Qt::Key_Down);
        QVERIFY(waitFor(
            [&] {
                return js("document.activeElement.dataset.id || ''").toString() == "zavrek.studio";
            },
            5000));
        key(Qt::Key_Return);
        QVERIFY(waitFor(
            [&] {
                return m_program.pane(PaneId::Player)->locationUrl().contains("url=zavrek.studio");
            },
            20000));
        // Escape empties the search: every channel again, and recently played
        // (which a search hides) above them.
        js("document.getElementById('q').focus()");
        key(Qt::Key_Escape);
        QVERIFY(waitFor([&] { return shownRows() >= 6; }, 5000));
        QVERIFY(waitFor(
            [&] {
                return js("document.querySelectorAll('.row[data-g=\"recent\"]').length").toInt() ==
                       1;
            },
            5000));
        QCOMPARE(js("document.querySelector('.row[data-g=\"recent\"] .ch').dataset.id").toString(),
                 QStringLiteral("zavrek.studio"));
        QVERIFY(js("!!document.getElementById('recent')").toBool());
    }

    void starredChannelSurvivesARestart()
    {
        QVERIFY(js("document.querySelectorAll('.row[data-g=\"favs\"]').length").toInt() == 0);
        QVERIFY(js("(function(){var s=document.querySelector("
                   "'.row:not(.mine) .ch[data-id=\"zavrek.ezgi\"]+.star');"
                   "if(!s)return false;s.click();return true;})()")
                    .toBool());
        QVERIFY(waitFor(
            [&] {
                return js("document.querySelectorAll('.row[data-g=\"favs\"]').length").toInt() == 1;
            },
            5000));
        const quint16 port = app()->embeddedServer()->port();

        m_program.stop();
        startProgram();
        // Same address as before, so the page finds what it kept.
        QCOMPARE(app()->embeddedServer()->port(), port);
        QVERIFY(waitFor(
            [&] {
                return js("document.querySelectorAll('.row[data-g=\"favs\"]').length").toInt() == 1;
            },
            10000));
        QCOMPARE(js("document.querySelector('.row[data-g=\"favs\"] .ch').dataset.id").toString(),
                 QStringLiteral("zavrek.ezgi"));
        QVERIFY(js("document.querySelector('.row:not(.mine) .ch[data-id=\"zavrek.ezgi\"]')"
                   ".parentElement.classList.contains('fav')")
                    .toBool());
        QCOMPARE(js("document.querySelector('.row[data-g=\"recent\"] .ch') ? "
                    "document.querySelector('.row[data-g=\"recent\"] .ch').dataset.id : ''")
                     .toString(),
                 QStringLiteral("zavrek.studio"));
    }

    void cleanupTestCase() { m_program.stop(); }
};

int main(int argc, char** argv)
{
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestMenuE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_menu_e2e.moc"
