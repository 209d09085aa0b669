// One pane on the real web engine against a loopback server that logs every
// request: what the program relies on from a pane, where only the engine shows
// whether it holds.
#include "base/mediareport.h"
#include "desktop/desktopexternalplayer.h"
#include "panes/pagerequest.h"
#include "panes/ui/webengineenvironment.h"
#include "panes/ui/webenginepane.h"
#include "playback/playerrequests.h"
#include "support/e2epages.h"
#include "support/fakeplayerprogram.h"
#include "support/fakes.h"
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QApplication>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QtTest>

namespace {
const QByteArray kPlain = "<html><body>sayfa</body></html>";

// A top page whose inner frame (an advertisement) tries to pass for the top
// document's title through the console, with the status channel's prefix and
// with the kind letter of titles.
const QByteArray kFramedPage = R"html(<html><head><title>first title</title></head><body>
<iframe src="/ad"></iframe>
<script>
  console.debug('\u0001zavrek\u0001tFORGED BY TOP');
  setTimeout(function () { document.title = 'second title'; }, 300);
</script></body></html>)html";
const QByteArray kAdFrame = R"html(<html><head><title>AD TITLE</title></head><body><script>
  console.debug('\u0001zavrek\u0001tFORGED');
  console.debug('\u0002ztFORGED2');
  document.title = 'AD TITLE 2';
  window.status = 'msg from the frame';
</script></body></html>)html";

// Opens a window by itself when it loads, and two at once on a click.
// A menu page that answers channel requests with the channel it was asked from.
const QByteArray kSwitches = R"html(<html><head>
<meta name="zavrek-channels" content="1"></head><body><script>
document.addEventListener('zavrek-channel-request', function (e) {
  var r = JSON.parse(e.detail);
  document.dispatchEvent(new CustomEvent('zavrek-channel-answer',
    {detail: JSON.stringify({op: r.op, id: r.from + '!'})}));
});
</script></body></html>)html";

const QByteArray kOpener = R"html(<html><body style="margin:0">
<button id="b" style="position:absolute;left:0;top:0;width:300px;height:200px"
  onclick="window.open('http://www.example.com/a%20b'); window.open('http://www.example.com/2')">
  git</button>
<script>window.open('http://www.example.com/by-itself');</script>
</body></html>)html";
// A player page that asks for the desktop's player by itself when it loads, and
// again when its button is pressed.
const QByteArray kAsker = R"html(<html><body style="margin:0">
<button id="b" style="position:absolute;left:0;top:0;width:300px;height:200px">extern</button>
<script>
function ask() {
  document.dispatchEvent(new CustomEvent('zavrek-player-answer',
    {detail: JSON.stringify({op: 'external', url: 'http://127.0.0.1:9/provider/pass/1.ts'})}));
}
document.getElementById('b').addEventListener('click', ask);
ask();
</script></body></html>)html";

const QString kOneUse = QStringLiteral("http://127.0.0.1:9/one-use/7f3a");
} // namespace

class TestWebEnginePaneE2e final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    LoopbackHttpServer m_server;
    FakeExternalBrowser m_browser;
    QWidget m_window;
    WebEnginePane* m_pane = nullptr;
    QStringList m_titles;
    QStringList m_statuses;
    QStringList m_completed;

    QString url(const QString& pathAndQuery) const { return m_server.baseUrl() + pathAndQuery; }

    bool loaded(const QString& address)
    {
        return waitFor([&] { return m_completed.contains(address); });
    }

    int requestsOf(const QString& target) const
    {
        return static_cast<int>(m_server.requests().count(target));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(m_server.listen());
        m_server.setPage("/colour", kPlain);
        m_server.setPage("/a%20b", kPlain);
        m_server.setPage("/framed", kFramedPage);
        m_server.setPage("/ad", kAdFrame);
        m_server.setPage("/opener", kOpener);
        m_server.setPage("/asker", kAsker);

        QWebEngineProfile* profile = WebEngineEnvironment::sharedProfile(m_home.path(), this);
        m_window.resize(400, 300);
        m_pane = new WebEnginePane(profile, &m_browser, &m_window, QStringLiteral("testPane"));
        m_pane->setGeometry(QRect(0, 0, 400, 300));
        connect(m_pane, &BrowserPane::titleChange, this,
                [this](const QString& t) { m_titles << t; });
        connect(m_pane, &BrowserPane::statusTextChange, this,
                [this](const QString& s) { m_statuses << s; });
        connect(m_pane, &BrowserPane::navigateComplete2, this,
                [this](const QString& u) { m_completed << u; });
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void navigateThenRefreshRequestsTheNewAddress()
    {
        // The colour pane's "navigate, then refresh" on a pane that shows a page.
        m_pane->navigate(url("/colour?acik=1"));
        QVERIFY(loaded(url("/colour?acik=1")));
        m_pane->navigate(url("/colour?acik=2"));
        m_pane->refresh();
        QVERIFY(loaded(url("/colour?acik=2")));
        QCOMPARE(requestsOf("/colour?acik=2"), 1);
        QCOMPARE(requestsOf("/colour?acik=1"), 1); // not reloaded instead
        QCOMPARE(m_pane->locationUrl(), url("/colour?acik=2"));

        // The same address again still reaches the server.
        m_completed.clear();
        m_pane->navigate(url("/colour?acik=2"));
        m_pane->refresh();
        QVERIFY(waitFor([&] { return requestsOf("/colour?acik=2") == 2; }));
        QVERIFY(loaded(url("/colour?acik=2")));

        // After a blank page, as after the colour pane's fallback.
        m_pane->navigate(QStringLiteral("about:blank"));
        QVERIFY(loaded(QStringLiteral("about:blank")));
        m_pane->navigate(url("/colour?acik=3"));
        m_pane->refresh();
        QVERIFY(loaded(url("/colour?acik=3")));
        QCOMPARE(requestsOf("/colour?acik=3"), 1);

        // With nothing under way, a refresh reloads the page shown.
        m_pane->refresh();
        QVERIFY(waitFor([&] { return requestsOf("/colour?acik=3") == 2; }));
    }

    void addressesStayEncoded()
    {
        const QString address = url("/a%20b?ad=%C5%9Fark%C4%B1&x=a%26b");
        m_pane->navigate(address);
        QVERIFY(loaded(address));
        QCOMPARE(m_pane->locationUrl(), address);
        QVERIFY(ExternalBrowser::isOpenable(m_pane->locationUrl()));
    }

    void innerFramesCannotWriteTheTitle()
    {
        m_titles.clear();
        m_statuses.clear();
        m_pane->navigate(url("/framed"));
        QVERIFY(waitFor([&] { return m_titles.contains(QStringLiteral("second title")); }));
        // The frame ran: its status text arrived, as any frame's does.
        QVERIFY(waitFor([&] { return m_statuses.contains(QStringLiteral("msg from the frame")); }));
        QVERIFY2(m_titles.contains(QStringLiteral("first title")), qPrintable(m_titles.join('|')));
        for (const QString& t : std::as_const(m_titles))
            QVERIFY2(!t.contains(QStringLiteral("FORGED")) && !t.contains(QStringLiteral("AD")),
                     qPrintable(m_titles.join('|')));
    }

    void windowsOpenOnlyForAClickInThePane()
    {
        m_browser.opened.clear();
        m_pane->navigate(url("/opener"));
        QVERIFY(loaded(url("/opener")));
        QTest::qWait(700);
        // The window the page opened by itself stays closed.
        QVERIFY2(m_browser.opened.isEmpty(), qPrintable(m_browser.opened.join(' ')));

        QWidget* input = m_pane->view()->focusProxy();
        QVERIFY(input);
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
        // One click, one window: the second request at once is dropped.
        QVERIFY(waitFor([&] { return !m_browser.opened.isEmpty(); }, 5000));
        QTest::qWait(500);
        QCOMPARE(m_browser.opened, QStringList{"http://www.example.com/a%20b"});

        // A little later, another click opens again.
        QTest::qWait(1000);
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
        QVERIFY(waitFor([&] { return m_browser.opened.size() == 2; }, 5000));
    }

    // The pane's own input is what grants a page's request to act on the
    // desktop: the stand-in players on the PATH start once per click or Enter,
    // never on the page's word, and with the program's address, not the page's.
    void theDesktopsPlayerStartsOnlyOnTheUsersGesture()
    {
        FakePlayerProgram players;
        QVERIFY(players.isValid());
        DesktopExternalPlayer desktop;
        PlayerRequests requests(
            desktop,
            {[] { return QStringLiteral("trt1"); },
             [](const QString& id) { return id == QLatin1String("trt1") ? kOneUse : QString(); },
             [] {}});
        QStringList answers;
        auto connection =
            connect(m_pane, &BrowserPane::mediaReport, this, [&](const MediaReport& report) {
                if (report.kind == MediaReport::Kind::PlayerAnswer) {
                    answers << report.answer.value(QLatin1String("op")).toString();
                    requests.onAnswer(*m_pane, report);
                }
            });
        const QString once = QStringLiteral("mpv -- ") + kOneUse;

        m_pane->navigate(url("/asker"));
        QVERIFY(loaded(url("/asker")));
        QVERIFY(waitFor([&] { return !answers.isEmpty(); }, 10000));
        QTest::qWait(700);
        QCOMPARE(players.starts(), QStringList());

        QWidget* input = m_pane->view()->focusProxy();
        QVERIFY(input);
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
        QVERIFY(waitFor([&] { return !players.starts().isEmpty(); }, 10000));
        QCOMPARE(players.starts(), QStringList{once});

        // The page's word again, without a new gesture.
        answers.clear();
        runJs(m_pane, QStringLiteral("ask(); ask();"));
        QVERIFY(waitFor([&] { return answers.size() == 2; }, 10000));
        QTest::qWait(700);
        QCOMPARE(players.starts(), QStringList{once});

        // Enter on the focused button is the user's gesture too.
        runJs(m_pane, QStringLiteral("document.getElementById('b').focus()"));
        input->setFocus();
        QTest::keyClick(input, Qt::Key_Return);
        QVERIFY(waitFor([&] { return players.starts().size() == 2; }, 10000));
        QTest::qWait(500);
        QCOMPARE(players.starts(), (QStringList{once, once}));

        // Whoever asks, a password never goes on a player's command line.
        QVERIFY(!desktop.open({QStringLiteral("http://john:s3cret@127.0.0.1:9/1.ts"), {}, {}}));
        QTest::qWait(500);
        QCOMPARE(players.starts(), (QStringList{once, once}));
        disconnect(connection);
    }

    void aBlankPaneAfterAFailureIsDark()
    {
        // A pane that could not reach its server goes blank; blank is the skin's
        // dark, not the white of a page.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString dead = QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort());
        closed.close();
        bool failed = false;
        auto connection = connect(m_pane, &BrowserPane::navigateError, this, [&] {
            failed = true;
            m_pane->navigate(QStringLiteral("about:blank"));
        });
        m_completed.clear();
        m_pane->navigate(dead);
        QVERIFY(waitFor([&] { return failed; }));
        QVERIFY(loaded(QStringLiteral("about:blank")));
        disconnect(connection);
        QVERIFY(waitFor(
            [&] {
                const QImage shot = m_pane->view()->grab().toImage();
                const QColor c = shot.pixelColor(shot.width() / 2, shot.height() / 2);
                return c.lightness() < 60;
            },
            5000));
    }

    // The window shows before the engine has started: a pane made without a
    // profile makes no page of its own when shown (the engine would start for it,
    // on its default profile), keeps what it was asked meanwhile, and loads only
    // the last address once it has its page.
    void aPaneWithoutProfileWaitsForIt()
    {
        QWidget window;
        window.resize(300, 200);
        auto* shown = new WebEnginePane(nullptr, &m_browser, &window, QStringLiteral("shown"));
        auto* hidden = new WebEnginePane(nullptr, &m_browser, &window, QStringLiteral("hidden"));
        QStringList completed;
        connect(shown, &BrowserPane::navigateComplete2, this,
                [&completed](const QString& u) { completed << u; });
        shown->setGeometry(QRect(0, 0, 300, 200));
        shown->setScrollBarsShown(false);
        shown->navigate(url("/colour?bekle=1"));
        shown->navigate(url("/colour?bekle=2"));
        shown->refresh();
        hidden->setVisible(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(300);
        for (WebEnginePane* pane : {shown, hidden}) {
            QVERIFY(!pane->attached());
            QVERIFY(pane->view()->findChildren<QWebEnginePage*>().isEmpty());
        }
        QVERIFY(shown->isVisible());
        QVERIFY(!hidden->isVisible());
        QCOMPARE(shown->locationUrl(), url("/colour?bekle=2"));
        QCOMPARE(requestsOf("/colour?bekle=2"), 0);

        QWebEngineProfile* profile = WebEngineEnvironment::sharedProfile(m_home.path(), this);
        shown->attach(profile);
        hidden->attach(profile);
        QVERIFY(waitFor([&] { return completed.contains(url("/colour?bekle=2")); }));
        QCOMPARE(requestsOf("/colour?bekle=1"), 0);
        QCOMPARE(requestsOf("/colour?bekle=2"), 1);
        QCOMPARE(shown->view()->page()->profile(), profile);
        QVERIFY(shown->view()->isVisible());
        QVERIFY(hidden->view()->isHidden());
        QVERIFY(
            !shown->view()->page()->settings()->testAttribute(QWebEngineSettings::ShowScrollBars));
        delete shown->view();
        delete hidden->view();
    }

    // Whether a page switches channels is read from its head once the document
    // is there; a request reaches the page's own script and its answer comes back
    // as a report, whatever quotes the text holds.
    void channelRequestsCrossToThePage()
    {
        m_server.setPage("/switches", kSwitches);
        m_server.setPage("/plain", kPlain);
        QList<MediaReport> reports;
        const auto connection = connect(m_pane, &BrowserPane::mediaReport, this,
                                        [&](const MediaReport& r) { reports << r; });
        const auto reported = [&reports](const QString& text) {
            return reports.contains(*MediaReport::parse(text));
        };

        m_pane->navigate(url("/plain"));
        QVERIFY(loaded(url("/plain")));
        QVERIFY(waitFor([&] { return reported(QStringLiteral("s0")); }));
        reports.clear();
        m_pane->navigate(url("/switches"));
        QVERIFY(loaded(url("/switches")));
        QVERIFY(waitFor([&] { return reported(QStringLiteral("s1")); }));
        PageRequest::send(m_pane, PageRequest::channelEvent,
                          QJsonObject{{"op", "step"}, {"delta", 1}, {"from", "a'b\"c"}});
        QVERIFY(waitFor(
            [&] { return reported(QStringLiteral("c{\"op\":\"step\",\"id\":\"a'b\\\"c!\"}")); }));
        disconnect(connection);
    }

    void cleanupTestCase()
    {
        delete m_pane->view();
        m_pane = nullptr;
    }
};

int main(int argc, char** argv)
{
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestWebEnginePaneE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webenginepane_e2e.moc"
