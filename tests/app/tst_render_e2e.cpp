// The whole program in this process on the real web engine, drawn on the software
// path: the engine really composites in software (the switches are set after the
// application object exists, before the first profile), panes the program hides
// are hidden to their pages and throttled, and a pane's frames do not repaint the
// skin behind it.
#include "app/ui/mainwindow.h"
#include "app/ui/zavrekapp.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"
#include "support/e2epages.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

namespace {
// Counts paint events a widget receives.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            region += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};
// The first paint of the main window, and how many pages the window held then.
class FirstPaint final : public QObject
{
public:
    bool painted = false;
    qsizetype pagesThen = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type first: an application filter also sees objects half destroyed.
        if (painted || event->type() != QEvent::Paint)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window()->objectName() == QLatin1String("MainWindow")) {
            painted = true;
            pagesThen = widget->window()->findChildren<QWebEnginePage*>().size();
        }
        return false;
    }
};
} // namespace

class TestRenderE2e final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    FirstPaint m_firstPaint;
    std::unique_ptr<ZavrekApp> m_app;
    MainWindow* m_window = nullptr;

    QWebEnginePage* page(PaneId id) const { return m_window->webPane(id)->view()->page(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        ZavrekApp::Options options;
        options.home = m_home.path();
        options.render = QStringLiteral("software");
        m_app = std::make_unique<ZavrekApp>(options);
        qApp->installEventFilter(&m_firstPaint);
        QVERIFY2(m_app->start(), qPrintable(m_app->errorText()));
        qApp->removeEventFilter(&m_firstPaint);
        m_window = m_app->mainWindow();
        QCOMPARE(m_app->renderPath().kind, RenderPath::Kind::Software);
        QVERIFY(m_app->renderPath().reason.contains("--render"));
        QVERIFY(waitForMenu(m_window->webPane(PaneId::Menu), 30000));
    }

    // The skinned window is on screen before the web engine starts (a few hundred
    // milliseconds the user would otherwise wait for nothing), and the panes have
    // their pages once start() is done.
    void windowIsPaintedBeforeTheEngineStarts()
    {
        QVERIFY(m_firstPaint.painted);
        QCOMPARE(m_firstPaint.pagesThen, qsizetype(0));
        for (int i = 0; i < PaneCount; ++i)
            QVERIFY(m_window->webPane(static_cast<PaneId>(i))->attached());
    }

    void engineCompositesInSoftware()
    {
        // The engine's own report, from a page on the program's profile.
        QWebEnginePage gpu(page(PaneId::Menu)->profile());
        bool loaded = false;
        connect(&gpu, &QWebEnginePage::loadFinished, this, [&] { loaded = true; });
        gpu.load(QUrl(QStringLiteral("chrome://gpu")));
        QVERIFY(waitFor([&] { return loaded; }, 20000));
        QString text;
        QVERIFY(waitFor(
            [&] {
                text = runJs(&gpu, "document.body ? document.body.innerText : ''").toString();
                return text.contains("Compositing");
            },
            10000));
        const qsizetype at = text.indexOf("Compositing");
        const QString line = text.mid(at, text.indexOf('\n', at) - at);
        QVERIFY2(line.contains("Software only"), qPrintable(line));
    }

    void hiddenPanesAreHiddenToTheirPages_data()
    {
        QTest::addColumn<PaneId>("pane");
        QTest::newRow("banner") << PaneId::Banner;
        QTest::newRow("menu") << PaneId::Menu;
        QTest::newRow("centre") << PaneId::Centre;
        QTest::newRow("news") << PaneId::News;
        QTest::newRow("player") << PaneId::Player;
        QTest::newRow("colour") << PaneId::Colour;
        QTest::newRow("ticker") << PaneId::Ticker;
        QTest::newRow("recommend") << PaneId::Recommend;
    }

    void hiddenPanesAreHiddenToTheirPages()
    {
        QFETCH(PaneId, pane);
        const bool shown = m_window->webPane(pane)->view()->isVisible();
        const QString expected = shown ? "visible" : "hidden";
        QString state;
        QVERIFY2(waitFor(
                     [&] {
                         state = runJs(page(pane), "document.visibilityState").toString();
                         return state == expected;
                     },
                     5000),
                 qPrintable(QString("shown %1, page says %2").arg(shown).arg(state)));
    }

    void hidingAPaneThrottlesItsPage()
    {
        // A 10 ms timer runs about a hundred times a second in a shown page and
        // about once a second in a hidden one.
        const QString count = "(function(){window.__ticks=0;"
                              "window.__timer=setInterval(function(){++window.__ticks;},10);})()";
        auto ticksOver2s = [&](QWebEnginePage* p) {
            runJs(p, count);
            QTest::qWait(2000);
            const int ticks = runJs(p, "clearInterval(window.__timer), window.__ticks").toInt();
            return ticks;
        };
        QWebEngineView* centre = m_window->webPane(PaneId::Centre)->view();
        QVERIFY(centre->isVisible());
        const int shownTicks = ticksOver2s(centre->page());
        centre->hide();
        QVERIFY(waitFor(
            [&] {
                return runJs(centre->page(), "document.visibilityState").toString() == "hidden";
            },
            5000));
        const int hiddenTicks = ticksOver2s(centre->page());
        centre->show();
        qInfo() << "10 ms timer over 2 s: shown" << shownTicks << "hidden" << hiddenTicks;
        QVERIFY2(hiddenTicks * 5 < shownTicks,
                 qPrintable(QString("shown %1, hidden %2").arg(shownTicks).arg(hiddenTicks)));
        QVERIFY(waitFor(
            [&] {
                return runJs(centre->page(), "document.visibilityState").toString() == "visible";
            },
            5000));
    }

    void cleanupTestCase() { m_app.reset(); }

    void paneFramesDoNotRepaintTheSkin()
    {
        // The banner's page animates; its frames must reach the screen without the
        // window's own background being painted again.
        QWidget* banner = m_window->webPane(PaneId::Banner)->view();
        QVERIFY(banner->isVisible());
        runJs(page(PaneId::Banner),
              "(function(){var d=document.createElement('div');d.id='__tick';"
              "d.style.cssText='position:fixed;left:0;top:0;width:40px;height:40px;';"
              "document.body.appendChild(d);var n=0;window.__anim=setInterval(function(){"
              "d.style.background=(++n%2)?'#f00':'#00f';},50);})()");
        QTest::qWait(500);
        PaintCounter skin(m_window);
        PaintCounter pane(banner->focusProxy() ? banner->focusProxy() : banner);
        QTest::qWait(2000);
        runJs(page(PaneId::Banner), "clearInterval(window.__anim)");
        const QRect paneRect(banner->mapTo(m_window, QPoint(0, 0)), banner->size());
        qInfo() << "over 2 s: pane paints" << pane.count << "skin paints" << skin.count << "in"
                << skin.region.boundingRect();
        QVERIFY2(pane.count >= 5, qPrintable(QString::number(pane.count)));
        // Other things on the skin may change meanwhile (the announcement icon
        // blinks); nothing of the skin behind the pane is painted.
        QVERIFY(!skin.region.intersects(paneRect));
    }
};

int main(int argc, char** argv)
{
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestRenderE2e test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_render_e2e.moc"
