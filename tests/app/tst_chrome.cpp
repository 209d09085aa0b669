/*
 * Tests ChromeController's caption buttons (about, minimize, close) against a fake window view, a
 * fake banner pane and real picture surfaces. Fixture writes nine small pictures into a temporary
 * skin folder, each with its own red value, and records which file that value belongs to. Tests
 * read the red value back off a surface to tell which picture it shows. Each controller hook
 * appends a line to `calls`, so the tests can check which hooks ran and in what order.
 */
#include "app/chromecontroller.h"
#include "support/fakebrowserpane.h"
#include "support/fakes.h"

#include <QDir>
#include <QImage>
#include <QtTest>

namespace {
using Button = ChromeController::Button;

// Records each window request in `log`, so tests can check that unload or minimize happened and
// how many times.
struct FakeChromeView final : ChromeView
{
    void minimizeWindow() override { log << "minimize"; }
    void unloadWindow() override { log << "unload"; }
    QStringList log;
};

// Every caption picture gets its own colour, so the surfaces show which one is up.
struct Fixture
{
    Fixture() : folder(home.path())
    {
        QDir().mkpath(home.file("skin/mavi"));
        // The shade steps by 10 across the nine files in loop order: info.gif gets 10,
        // info_over.gif 20, info_down.gif 30, and so on up to close_down.gif at 90. Every file
        // therefore gets a distinct red value below 256.
        int shade = 10;
        for (const char* base : {"info", "minimize", "close"})
            for (const char* look : {"", "_over", "_down"}) {
                QImage image(18, 18, QImage::Format_RGB32);
                image.fill(QColor(shade, 0, 200));
                colourOf[QString("%1%2.gif").arg(base, look)] = shade;
                shade += 10;
                // Qt writes no GIF; the loader goes by content.
                image.save(home.file(QString("skin/mavi/%1%2.gif").arg(base, look)), "PNG");
            }
        state.bases.content = "http://content.test";
        ChromeController::Hooks hooks;
        hooks.recolour = [this] { calls << "recolour"; };
        hooks.startPanelTimer = [this](int ms) { calls << QString("timer %1").arg(ms); };
        hooks.stopPanelTimer = [this] { calls << "stop timer"; };
        // The emptySelection hook records `state.closing` at the moment it runs, which shows
        // whether the selection is emptied before or after closing is set.
        hooks.emptySelection = [this] {
            calls << QString("empty selection closing=%1").arg(state.closing);
        };
        hooks.stopAnnouncementPoll = [this] { calls << "stop poll"; };
        chrome = std::make_unique<ChromeController>(view, surfaces, banner, state, folder,
                                                    std::move(hooks));
    }
    // Reads the red channel of the top-left pixel, which can be matched against `colourOf` to name
    // the file the surface shows.
    int shownShade(SkinSurfaces::Surface s) const { return qRed(surfaces.picture(s).pixel(0, 0)); }

    TempHome home;
    ProgramFolder folder;
    ProgramState state;
    SkinSurfaces surfaces;
    FakeBrowserPane banner{"bannerPane"};
    FakeChromeView view;
    QHash<QString, int> colourOf;
    QStringList calls;
    std::unique_ptr<ChromeController> chrome;
};
} // namespace

class TestChrome final : public QObject
{
    Q_OBJECT

private slots:
    void hoverShowsOverPictureAndResetsTheOthers()
    {
        Fixture f;
        f.chrome->pointerMoved(Button::About);
        QCOMPARE(f.chrome->shownFile(Button::About), QString("info_over.gif"));
        QCOMPARE(f.shownShade(SkinSurfaces::About), f.colourOf["info_over.gif"]);
        // After the first hover, the recolour hook has run exactly once and no other hook has run.
        QCOMPARE(f.calls, QStringList{"recolour"});

        // Moving onto the minimise button puts the about button back.
        f.chrome->pointerMoved(Button::Minimize);
        QCOMPARE(f.chrome->shownFile(Button::About), QString("info.gif"));
        QCOMPARE(f.chrome->shownFile(Button::Minimize), QString("minimize_over.gif"));
        QCOMPARE(f.shownShade(SkinSurfaces::Minimize), f.colourOf["minimize_over.gif"]);
        QCOMPARE(f.shownShade(SkinSurfaces::About), f.colourOf["info.gif"]);
    }

    void closeButtonPressReleaseClickClosesOnce()
    {
        Fixture f;
        f.chrome->pressed(Button::Close);
        QCOMPARE(f.chrome->shownFile(Button::Close), QString("close_down.gif"));
        f.chrome->released(Button::Close);
        QCOMPARE(f.chrome->shownFile(Button::Close), QString("close.gif"));
        f.chrome->clicked(Button::Close);
        // Across press, release and click, recolour runs twice, and "closing=0" shows the
        // selection is emptied before `state.closing` is set. After that come the stops of the
        // announcement poll and the panel timer.
        QCOMPARE(f.calls, (QStringList{"recolour", "recolour", "empty selection closing=0",
                                       "stop poll", "stop timer"}));
        QCOMPARE(f.view.log, QStringList{"unload"});
        QVERIFY(f.state.closing);

        // A second close while closing does nothing.
        f.chrome->clicked(Button::Close);
        QCOMPARE(f.view.log, QStringList{"unload"});
    }

    void aboutStartsThePanelTimerAndShowsTheAboutPage()
    {
        Fixture f;
        f.chrome->clicked(Button::About);
        // The content base set in the fixture plus "/hakkinda.asp" gives the navigated address.
        QCOMPARE(f.calls, QStringList{"timer 1000"});
        QCOMPARE(f.banner.navigations(), QStringList{"http://content.test/hakkinda.asp"});
    }

    void minimize()
    {
        Fixture f;
        f.chrome->clicked(Button::Minimize);
        QCOMPARE(f.view.log, QStringList{"minimize"});
        QVERIFY(!f.state.closing);
    }

    void missingPictureKeepsTheButton()
    {
        Fixture f;
        f.chrome->pointerMoved(Button::Close);
        // The down picture is deleted only after the hover, so pressing has to fall back to
        // keeping the over picture on screen rather than losing the button.
        QFile::remove(f.home.file("skin/mavi/close_down.gif"));
        f.chrome->pressed(Button::Close);
        QCOMPARE(f.chrome->shownFile(Button::Close), QString("close_over.gif"));
        QCOMPARE(f.shownShade(SkinSurfaces::Close), f.colourOf["close_over.gif"]);
    }
};

QTEST_GUILESS_MAIN(TestChrome)
#include "tst_chrome.moc"
