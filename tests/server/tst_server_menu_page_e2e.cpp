// The served menu page in the real web engine. Channel switching as the program
// asks for it, from an isolated script world: a selection must be exactly a
// click's (same title, same recently played), steps and numbers must follow each
// list's own order whatever the groups, the search and the favourites show, and
// a second list keeps its own numbers. The keyboard alone moves, folds, searches
// and plays; axe-core finds no serious WCAG 2.1 A/AA fault in any state; a
// provider-sized list puts only a screenful of rows into the document.

#include "content/assets.h"
#include "content/escaping.h"
#include "content/pages.h"
#include "panes/ui/webengineenvironment.h"
#include "support/axecheck.h"
#include "support/e2epages.h"
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"
#include "vocabulary/titlecodec.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

using namespace zavrek;
using namespace zavrek::server;

namespace {

// The program's own script world: what the page's scripts cannot see or change.
constexpr quint32 programWorld = QWebEngineScript::ApplicationWorld;
// Size of the provider-sized list: i below 15000 (three quarters) goes to list "ev" and the other
// 5000 go to "yedek". Since the group is i % 100, each list spans all 100 groups, which gives 200
// group lines in all.
constexpr int longChannels = 20000;

// Builds one fixture channel that plays as HLS. A number of 0 leaves the channel without a number
// of its own, so the menu shows and tunes it by its position in the list; ev.a2 shows "2", for
// example.
Channel channel(const char* id, const char* name, const char* group, const char* list,
                const char* listName, int number = 0)
{
    Channel ch;
    ch.id = QLatin1String(id);
    ch.name = QString::fromUtf8(name);
    ch.group = QString::fromUtf8(group);
    ch.listId = QLatin1String(list);
    ch.listName = QString::fromUtf8(listName);
    ch.number = number;
    // A relative logo path. Only ev.a1's logo is served, at /data/logos/ev.a1.png, so every other
    // channel's logo fails to load and keeps its initials.
    ch.logo = QStringLiteral("logos/%1.png").arg(ch.id);
    ch.url = QStringLiteral("https://a.example/%1.m3u8").arg(ch.id);
    ch.kind = StreamKind::Hls;
    return ch;
}

// Two lists whose groups interleave the list's order: the menu shows "Haber"
// (a1, a3) above "Spor" (a2, a4), while the list runs a1, a2, a3, a4.
ChannelList fixtureChannels()
{
    // The list order is a1, a2, a3, a4, then b1, b2, b3. Only ev.a1 has a number of its own (101),
    // so "ev" positions 2 to 4 and "yedek" positions 1 to 3 are numbered by place.
    return {
        channel("ev.a1", "Akşam Kanalı", "Haber", "ev", "Ev Listesi", 101),
        channel("ev.a2", "Birinci Spor", "Spor", "ev", "Ev Listesi"),
        channel("ev.a3", "Cumhuriyet Haber", "Haber", "ev", "Ev Listesi"),
        channel("ev.a4", "Dördüncü Spor", "Spor", "ev", "Ev Listesi"),
        channel("yedek.b1", "Yedek Bir", "Belgesel", "yedek", "Yedek"),
        channel("yedek.b2", "Yedek İki", "Haber", "yedek", "Yedek"),
        channel("yedek.b3", "Yedek Üç", "Belgesel", "yedek", "Yedek"),
    };
}

// Collects the page's answers in the program's world, from an empty list on.
constexpr char listen[] = "window.answers=[];if(!window.listening){window.listening=true;"
                          "document.addEventListener('zavrek-channel-answer',function(e){"
                          "window.answers.push(e.detail);});}";

} // namespace

// Every test reuses one view and one server, and reopens the menu with openMenu. Tests that check
// favourites or recently played first clear localStorage so earlier rows leave nothing behind.
class TestServerMenuPageE2e final : public QObject
{
    Q_OBJECT

private:
    // Serves every page registered in initTestCase and keeps the requests made to it;
    // longListDrawsOnlyWhatShows reads those requests.
    LoopbackHttpServer m_http;
    std::unique_ptr<QWebEngineView> m_view;
    // Taken once, so the guide served in initTestCase and the nowStart and nowEnd that describe is
    // expected to return come from the same instant.
    qint64 m_now = 0;

    QWebEnginePage* page() const { return m_view->page(); }
    // Runs in the page's own world because it passes no world. Only ask and badRequestsAreIgnored
    // pass programWorld.
    QVariant js(const QString& script) { return runJs(page(), script); }

    // The menu as the program finds it: loaded, its script run, the guide shown.
    bool openMenu(const QString& path = QStringLiteral("/menu"),
                  const QString& ready =
                      QStringLiteral("!!document.querySelector('.ch[data-id=\"ev.a1\"] .now')"))
    {
        // Allows up to 15 seconds for the page to load before the menu counts as not opened.
        if (!loadPage(*m_view, m_http.baseUrl() + path, 15000))
            return false;
        // Loading alone is not enough: the menu's object must exist and the ready probe must hold.
        // The default probe waits for ev.a1's "now" mark, which appears only after the guide has
        // been fetched.
        return waitFor(
            [&] { return js(QStringLiteral("!!window.zavrekMenu && ") + ready).toBool(); });
    }

    // Keys as the keyboard sends them to the page: "/", "ctrl+f", "down", "up",
    // "left", "right", "home", "end", "enter", "esc", "f", or "text:WORDS".
    void press(const QString& keys)
    {
        // Key events go to the view's focus proxy, the widget that carries them into the page.
        QWidget* target = m_view->focusProxy();
        QVERIFY(target);
        static const QHash<QString, Qt::Key> named = {
            {"down", Qt::Key_Down},    {"up", Qt::Key_Up},      {"left", Qt::Key_Left},
            {"right", Qt::Key_Right},  {"home", Qt::Key_Home},  {"end", Qt::Key_End},
            {"enter", Qt::Key_Return}, {"esc", Qt::Key_Escape},
        };
        // Keys are split on spaces, so a "text:" entry can hold only one word.
        for (const QString& k : keys.split(u' ', Qt::SkipEmptyParts)) {
            // mid(5) drops the five characters of "text:". Any other unnamed key sends its first
            // character, as "/" and "f" do.
            if (k.startsWith(QLatin1String("text:")))
                QTest::keyClicks(target, k.mid(5));
            else if (k == QLatin1String("ctrl+f"))
                QTest::keyClick(target, Qt::Key_F, Qt::ControlModifier);
            else if (named.contains(k))
                QTest::keyClick(target, named.value(k));
            else
                QTest::keyClick(target, k.at(0).toLatin1());
            // Each key is handled before the next is sent, as a person types.
            js(QStringLiteral("true"));
        }
    }

    // What has the keyboard focus in the page, in words a test can compare.
    QString focused()
    {
        // Answers "body", "search", "channel <id>", "group <label> <aria-expanded>" or else the
        // tag name. For example, the Haber head while open reads "group Haber true".
        return js(QStringLiteral(
                      "(function(){var e=document.activeElement;if(!e||e===document.body)"
                      "return 'body';if(e.id==='q')return 'search';"
                      "if(e.classList.contains('ch'))return 'channel '+e.dataset.id;"
                      "if(e.classList.contains('group-head'))return 'group '+"
                      "e.querySelector('.glabel').textContent+' '+e.getAttribute('aria-expanded');"
                      "return e.tagName;})()"))
            .toString();
    }

    // Asks as the program does and returns the page's answer (empty: none came).
    QJsonObject ask(const QString& request)
    {
        // Resets the answers and installs the listener once, then sends the request as a JSON
        // string quoted by jsString. The page answers string details; badRequestsAreIgnored shows
        // that an object detail gets no answer.
        const QString send =
            QString::fromLatin1(listen) +
            QStringLiteral(
                "(function(){document.dispatchEvent(new CustomEvent('zavrek-channel-request',"
                "{detail:%1}));return true;})()")
                .arg(html::jsString(request));
        // The listener and window.answers live in the program's world, out of the page scripts'
        // reach. Only the shared document carries the events between the two worlds.
        if (!runJs(page(), send, 10000, programWorld).toBool())
            return {};
        QString text;
        // The result of the wait is ignored. If no answer comes, text stays empty, fromJson then
        // yields no object, and the caller gets an empty QJsonObject.
        waitFor([&] {
            text = runJs(page(), QStringLiteral("window.answers.length ? window.answers[0] : ''"),
                         10000, programWorld)
                       .toString();
            return !text.isEmpty();
        });
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }

private slots:
    // Registers every page the tests open, then opens the one view they share.
    void initTestCase()
    {
        QVERIFY(m_http.listen());
        // The guide's times below are offsets from this instant: now runs from ten minutes ago to
        // twenty minutes ahead, and next runs from twenty to eighty minutes ahead (m_now +
        // 4800000).
        m_now = QDateTime::currentMSecsSinceEpoch();
        const ChannelList channels = fixtureChannels();
        // The menu is built in Turkish, so the status texts checked in keyboardAlone are Turkish.
        m_http.setPage(QStringLiteral("/menu"),
                       pages::menu(channels, Language::Turkish, Theme{}).toUtf8());
        // The page loads its script from /assets/menu.js, so the asset's body is served under that
        // path.
        const auto* script = assets::find(QStringLiteral("menu.js"));
        QVERIFY(script);
        m_http.setPage(QStringLiteral("/assets/menu.js"), script->body);
        // On now since ten minutes, the next one in twenty.
        const QString guide =
            QStringLiteral("{\"channels\":{\"ev.a1\":[[%1,%2,\"Akşam Haberleri\"],"
                           "[%2,%3,\"Spor Saati\"]]}}")
                .arg(m_now - 600000)
                .arg(m_now + 1200000)
                .arg(m_now + 4800000);
        // Only ev.a1 has guide entries; every other channel describes with an empty now and next.
        m_http.setPage(QStringLiteral("/guide/now.json"), guide.toUtf8());
        // A 30 by 30 PNG served as ev.a1's logo, so that row can show the logo loading.
        QImage logo(30, 30, QImage::Format_RGB32);
        logo.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(logo.save(&buffer, "PNG"));
        m_http.setPage(QStringLiteral("/data/logos/ev.a1.png"), png);
        // A provider's list: two lists, one of them in a hundred groups.
        ChannelList longList;
        // 20000 channels, built the same way as the fixture.
        for (int i = 0; i < longChannels; ++i) {
            // For example, i = 14999 is the last of "ev" and i = 15000 is the first of "yedek".
            const bool first = i < longChannels * 3 / 4;
            Channel ch = channel("", "", "", first ? "ev" : "yedek", first ? "Ev" : "Yedek");
            // Channel 0 keeps the id ev.a1, so its guide entry and its logo are reused and
            // openMenu's default ready probe works on the long list too.
            ch.id = i ? QStringLiteral("uzun.%1").arg(i) : QStringLiteral("ev.a1");
            ch.name = QStringLiteral("Kanal %1 HD").arg(i);
            ch.group = QStringLiteral("Grup %1").arg(i % 100);
            longList << ch;
        }
        // No channel here has a number of its own, so ev.a1 describes with number 1, not 101.
        m_http.setPage(QStringLiteral("/long"),
                       pages::menu(longList, Language::Turkish, Theme{}).toUtf8());
        // The reload after a theme change, while a channel far down plays.
        m_http.setPage(
            QStringLiteral("/long-playing"),
            pages::menu(longList, Language::Turkish, Theme{}, QStringLiteral("uzun.14999"))
                .toUtf8());
        // A small 300 by 400 view keeps a screenful to a few rows, which is what the row limits in
        // the long-list test rely on.
        m_view = std::make_unique<QWebEngineView>();
        m_view->resize(300, 400);
        m_view->show();
    }

    // Drops the view while the application still exists.
    void cleanupTestCase() { m_view.reset(); }

    // The page says it takes part, so the program can tell this server from one
    // that does not.
    void pageSaysItSupportsSwitching()
    {
        QVERIFY(openMenu());
        // The meta tag must carry "1"; an absent tag yields undefined.
        QCOMPARE(js(QStringLiteral("(document.querySelector('meta[name=\"zavrek-channels\"]')"
                                   "||{}).content")),
                 QVariant(QStringLiteral("1")));
    }

    // Each row names a request, an optional search typed first, an optional favourite and the id
    // the answer must select.
    void requestSelectsLikeAClick_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("search");   // typed into the menu's search first
        QTest::addColumn<QString>("starred");  // a favourite, shown above the groups
        QTest::addColumn<QString>("selected"); // the answer's id, empty: none
        // In the menu ev.a3 follows ev.a1 (both in Haber), but a step goes to ev.a2, the next in
        // the list.
        QTest::newRow("step forward, in list order not the groups' order")
            << R"({"op":"step","delta":1,"from":"ev.a1"})"
            << ""
            << ""
            << "ev.a2";
        QTest::newRow("step back wraps to the list's end")
            << R"({"op":"step","delta":-1,"from":"ev.a1"})"
            << ""
            << ""
            << "ev.a4";
        QTest::newRow("step forward wraps to the list's start")
            << R"({"op":"step","delta":1,"from":"ev.a4"})"
            << ""
            << ""
            << "ev.a1";
        QTest::newRow("second list stays in its own list")
            << R"({"op":"step","delta":1,"from":"yedek.b3"})"
            << ""
            << ""
            << "yedek.b1";
        QTest::newRow("second list steps back inside it")
            << R"({"op":"step","delta":-1,"from":"yedek.b1"})"
            << ""
            << ""
            << "yedek.b3";
        // An id no list holds falls back to the first list's first channel, as an empty id does.
        QTest::newRow("unknown channel starts at the first list's first")
            << R"({"op":"step","delta":1,"from":"gone"})"
            << ""
            << ""
            << "ev.a1";
        QTest::newRow("no channel yet starts at the first list's first")
            << R"({"op":"step","delta":-1,"from":""})"
            << ""
            << ""
            << "ev.a1";
        // The search "yedek" hides all of "ev", yet the step still goes from ev.a2 to ev.a3.
        QTest::newRow("search hides the next channel")
            << R"({"op":"step","delta":1,"from":"ev.a2"})"
            << "yedek"
            << ""
            << "ev.a3";
        // Starring yedek.b2 puts a copy above the groups, but the step from ev.a2 still lands on
        // ev.a3.
        QTest::newRow("favourite copy is not a step") << R"({"op":"step","delta":1,"from":"ev.a2"})"
                                                      << ""
                                                      << "yedek.b2"
                                                      << "ev.a3";
        // 101 is ev.a1's own number, so it wins over positions.
        QTest::newRow("tune by the list's own number")
            << R"({"op":"tune","number":101,"from":"ev.a3"})"
            << ""
            << ""
            << "ev.a1";
        // Position 3 of "ev" is ev.a3, even though ev.a1 shows 101.
        QTest::newRow("tune by position") << R"({"op":"tune","number":3,"from":"ev.a1"})"
                                          << ""
                                          << ""
                                          << "ev.a3";
        // The search "Akşam" hides yedek.b2, yet tuning still finds it as the second of "yedek".
        QTest::newRow("tune by position in the second list")
            << R"({"op":"tune","number":2,"from":"yedek.b3"})"
            << "Akşam"
            << ""
            << "yedek.b2";
        QTest::newRow("tune from nowhere uses the first list")
            << R"({"op":"tune","number":4,"from":"gone"})"
            << ""
            << ""
            << "ev.a4";
        // "yedek" has three channels and no own numbers, so 5 finds nothing.
        QTest::newRow("tune to a number nobody has")
            << R"({"op":"tune","number":5,"from":"yedek.b1"})"
            << ""
            << ""
            << "";
        // 101 belongs to "ev" only, and a tune from a "yedek" channel looks only in "yedek".
        QTest::newRow("tune to a number of the other list only")
            << R"({"op":"tune","number":101,"from":"yedek.b1"})"
            << ""
            << ""
            << "";
    }
    void requestSelectsLikeAClick()
    {
        QFETCH(QString, request);
        QFETCH(QString, search);
        QFETCH(QString, starred);
        QFETCH(QString, selected);
        // Clears favourites and recently played so that recent() starts empty.
        js(QStringLiteral("localStorage.clear()"));
        QVERIFY(openMenu());
        if (!starred.isEmpty()) {
            // Clicks the star beside the channel's row outside .mine, then checks that exactly one
            // row appears in the "favs" group.
            js(QStringLiteral("document.querySelector('.row:not(.mine) "
                              ".ch[data-id=\"%1\"]+.star').click()")
                   .arg(starred));
            QCOMPARE(js(QStringLiteral("document.querySelectorAll('.row[data-g=\"favs\"]').length"))
                         .toInt(),
                     1);
        }
        if (!search.isEmpty()) {
            // Sets the value and fires input the way typing does; the list must then carry the
            // "searching" class.
            js(QStringLiteral("var q=document.getElementById('q');q.value=%1;"
                              "q.dispatchEvent(new Event('input'))")
                   .arg(html::jsString(search)));
            QVERIFY(js(QStringLiteral("document.getElementById('list').classList."
                                      "contains('searching')"))
                        .toBool());
        }
        // Kept so that a request selecting nothing can be shown to leave the title as it was.
        const QString before = js(QStringLiteral("document.title")).toString();

        const QJsonObject answer = ask(request);
        const QJsonObject sent = QJsonDocument::fromJson(request.toUtf8()).object();
        // The answer echoes the request's op and carries the selected id, empty when none.
        QCOMPARE(answer.value(QLatin1String("op")).toString(),
                 sent.value(QLatin1String("op")).toString());
        QCOMPARE(answer.value(QLatin1String("id")).toString(), selected);
        // With nothing selected, the title stays the same and nothing joins recently played.
        if (selected.isEmpty()) {
            QCOMPARE(js(QStringLiteral("document.title")).toString(), before);
            QCOMPARE(js(QStringLiteral("window.zavrekMenu.recent().length")).toInt(), 0);
            return;
        }
        // The title a click sets, and what a click leaves behind.
        for (const auto& ch : fixtureChannels()) {
            if (ch.id == selected)
                QCOMPARE(js(QStringLiteral("document.title")).toString(),
                         zavrek::protocol::channelTitle(ch.id, ch.name));
        }
        QCOMPARE(js(QStringLiteral("window.zavrekMenu.recent()[0]")).toString(), selected);
        // Marked as playing, once the search no longer hides it.
        js(QStringLiteral("var q=document.getElementById('q');q.value='';"
                          "q.dispatchEvent(new Event('input'))"));
        // Only a row outside .mine is read, so a favourite copy cannot answer for it.
        QCOMPARE(js(QStringLiteral("document.querySelector('.row:not(.mine) .ch.active')"
                                   ".dataset.id"))
                     .toString(),
                 selected);
    }

    // A row as drawn: the number, the initials under a logo that loads only
    // when its row is drawn and shows once loaded, the name, the badge; a logo
    // that fails leaves the initials.
    void rowsShowNumberInitialsAndLazyLogo_data()
    {
        // seen is "number|initials|img loading and class|name|badge", with "none" when no img is
        // left.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("seen");
        // "101" is ev.a1's own number and "AK" comes from "Akşam Kanalı". The img is lazy with
        // class "ok" once loaded, and HLS follows from StreamKind::Hls.
        QTest::newRow("logo loads") << "ev.a1"
                                    << "101|AK|lazy ok|Akşam Kanalı|HLS";
        // ev.a2 shows its position 2 and "BS" from "Birinci Spor". Its logo is not served, so no
        // img is left.
        QTest::newRow("logo fails") << "ev.a2"
                                    << "2|BS|none|Birinci Spor|HLS";
    }
    void rowsShowNumberInitialsAndLazyLogo()
    {
        QFETCH(QString, id);
        QFETCH(QString, seen);
        js(QStringLiteral("localStorage.clear()"));
        QVERIFY(openMenu());
        const QString row =
            QStringLiteral(
                "(function(){var b=document.querySelector('.ch[data-id=\"%1\"]'),"
                "i=b.querySelector('.logo img');return [b.querySelector('.no').textContent,"
                "b.querySelector('.logo').firstChild.textContent,"
                "i?i.loading+' '+i.className:'none',"
                "b.querySelector('.name').textContent,"
                "b.querySelector('.badge').textContent].join('|');})()")
                .arg(id);
        // Waits up to five seconds for the logo to settle, then compares once more so a failure
        // prints both values.
        waitFor([&] { return js(row).toString() == seen; }, 5000);
        QCOMPARE(js(row).toString(), seen);
    }

    // The menu without a mouse: the search keys, arrows through groups and
    // channels, folding with Left and Right, Enter plays, a visible focus ring.
    void keyboardAlone_data()
    {
        // keys are sent by press and focus is read by focused. probe and seen are optional: a
        // script and the text it must give.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("focus"); // what has the focus afterwards
        QTest::addColumn<QString>("probe"); // a further look at the page
        QTest::addColumn<QString>("seen");
        QTest::newRow("slash goes to the search") << "/"
                                                  << "search"
                                                  << ""
                                                  << "";
        QTest::newRow("ctrl+f goes to the search") << "ctrl+f"
                                                   << "search"
                                                   << ""
                                                   << "";
        // The first line below the search is the Haber head, open.
        QTest::newRow("down from the search to the first group") << "/ down"
                                                                 << "group Haber true"
                                                                 << ""
                                                                 << "";
        // search, Haber head, ev.a1, ev.a3: the groups' order, not the list's. The box-shadow
        // probe checks for a visible focus ring.
        QTest::newRow("down again to its first channel, in the groups' order")
            << "/ down down down"
            << "channel ev.a3"
            << "getComputedStyle(document.activeElement).boxShadow!=='none'"
            << "true";
        // "spor" matches "Birinci Spor" and "Dördüncü Spor"; the first of them in the list is
        // ev.a2.
        QTest::newRow("while searching, down goes to the first match") << "/ text:spor down"
                                                                       << "channel ev.a2"
                                                                       << ""
                                                                       << "";
        QTest::newRow("up from the first line back to the search") << "/ down up"
                                                                   << "search"
                                                                   << ""
                                                                   << "";
        QTest::newRow("left on a channel goes to its group") << "/ down down down left"
                                                             << "group Haber true"
                                                             << ""
                                                             << "";
        // Folding removes the group's rows from the document, so ev.a1 is no longer there.
        QTest::newRow("left on a group folds it")
            << "/ down left"
            << "group Haber false"
            << "!!document.querySelector('.ch[data-id=\"ev.a1\"]')"
            << "false";
        QTest::newRow("right unfolds it again")
            << "/ down left right"
            << "group Haber true"
            << "!!document.querySelector('.ch[data-id=\"ev.a1\"]')"
            << "true";
        // After Haber is folded, down from its head goes straight to the Spor head.
        QTest::newRow("a folded group is passed over") << "/ down left down"
                                                       << "group Spor true"
                                                       << ""
                                                       << "";
        // search, Haber head, ev.a1; Enter sets ev.a1's click title.
        QTest::newRow("enter plays the focused channel")
            << "/ down down enter"
            << "channel ev.a1"
            << "document.title"
            << zavrek::protocol::channelTitle(fixtureChannels().first().id,
                                              fixtureChannels().first().name);
        QTest::newRow("enter in the search plays the first match")
            << "/ text:yedek enter"
            << "channel yedek.b1"
            << "window.zavrekMenu.recent()[0]"
            << "yedek.b1";
        QTest::newRow("f stars the focused channel") << "/ down down f"
                                                     << "channel ev.a1"
                                                     << "window.zavrekMenu.favourites().join()"
                                                     << "ev.a1";
        // After starring ev.a1, down goes on to ev.a3 below it, not into the favourites copy.
        QTest::newRow("after the star, down goes on below the same row") << "/ down down f down"
                                                                         << "channel ev.a3"
                                                                         << ""
                                                                         << "";
        // Three names contain "yedek", and the status region reports that count.
        QTest::newRow("a screen reader hears how many were found")
            << "/ text:yedek"
            << "search"
            << "document.getElementById('status').textContent"
            << "3 kanal bulundu";
        QTest::newRow("and that none were") << "/ text:zzz"
                                            << "search"
                                            << "document.getElementById('status').textContent"
                                            << "Aramaya uyan kanal yok.";
        // Esc restores all seven channel rows of the fixture.
        QTest::newRow("esc empties the search") << "/ text:yedek esc"
                                                << "search"
                                                << "document.querySelectorAll('.row').length"
                                                << "7";
        // yedek.b2 is the last line drawn, since its group comes after Belgesel (b1, b3) in
        // "yedek".
        QTest::newRow("end goes to the last line") << "/ down end"
                                                   << "channel yedek.b2"
                                                   << ""
                                                   << "";
    }
    void keyboardAlone()
    {
        QFETCH(QString, keys);
        QFETCH(QString, focus);
        QFETCH(QString, probe);
        QFETCH(QString, seen);
        js(QStringLiteral("localStorage.clear()"));
        QVERIFY(openMenu());
        // The window must be active and the view's focus proxy must hold focus, or the key clicks
        // never reach the page.
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        m_view->setFocus();
        QVERIFY(waitFor([&] { return m_view->focusProxy()->hasFocus(); }, 5000));
        press(keys);
        QCOMPARE(focused(), focus);
        // Rows without a probe check only the focus.
        if (probe.isEmpty())
            return;
        // Some answers come once the typing pauses (the live region).
        waitFor([&] { return js(probe).toString() == seen; }, 5000);
        QCOMPARE(js(probe).toString(), seen);
    }

    // No serious or critical WCAG 2.1 A/AA finding in any state the menu shows.
    void passesAxe_data()
    {
        // setUp runs in the page's own world before axe looks at it.
        QTest::addColumn<QString>("setUp"); // script run in the page first
        QTest::newRow("as opened") << "";
        // Stars ev.a3 and plays ev.a1, so favourites, the playing mark and recently played are all
        // drawn.
        QTest::newRow("favourite, playing and recently played")
            << "document.querySelector('.row:not(.mine) .ch[data-id=\"ev.a3\"]+.star').click();"
               "document.querySelector('.ch[data-id=\"ev.a1\"]').click();";
        QTest::newRow("searching") << "var q=document.getElementById('q');q.value='spor';"
                                      "q.dispatchEvent(new Event('input'));";
        QTest::newRow("nothing found") << "var q=document.getElementById('q');q.value='zzz';"
                                          "q.dispatchEvent(new Event('input'));";
        // Clicks every group head, folding each open group.
        QTest::newRow("groups folded") << "document.querySelectorAll('.group-head')"
                                          ".forEach(function(h){h.click();});";
    }
    void passesAxe()
    {
        QFETCH(QString, setUp);
        js(QStringLiteral("localStorage.clear()"));
        QVERIFY(openMenu());
        if (!setUp.isEmpty())
            js(setUp + QStringLiteral("true"));
        QString why;
        // Null means axe did not run, with the reason in why; otherwise the findings are those at
        // serious or critical level.
        const auto findings = axeViolations(page(), &why);
        QVERIFY2(findings, qPrintable(why));
        // On failure, axeReport spells out every finding.
        QVERIFY2(findings->isEmpty(), qPrintable(axeReport(*findings)));
    }

    // A provider's list: only the rows near the screen are in the document, the
    // guide is asked for those only, and search, steps and questions still reach
    // every channel.
    void longListDrawsOnlyWhatShows()
    {
        js(QStringLiteral("localStorage.clear()"));
        // Requests made before this test are skipped when the guide requests are checked at the
        // end.
        const qsizetype asked = m_http.requests().size();
        QVERIFY(openMenu(QStringLiteral("/long")));
        // The menu's own count still holds all 20000 channels, though only a few rows are in the
        // document.
        QCOMPARE(js(QStringLiteral("window.zavrekMenu.count")).toInt(), longChannels);
        const int rows = js(QStringLiteral("document.querySelectorAll('.row').length")).toInt();
        // The row count is printed if it falls outside these bounds.
        QVERIFY2(rows > 5 && rows < 100, qPrintable(QString::number(rows)));
        // A long list opens at its top with the groups after the first folded.
        QCOMPARE(js(QStringLiteral("Array.prototype.map.call(document.querySelectorAll("
                                   "'.group-head'),function(h){return h.getAttribute("
                                   "'aria-expanded');}).slice(0,1).join()"))
                     .toString(),
                 QStringLiteral("true"));
        // 100 groups in each of the two lists make 200 group lines.
        QCOMPARE(js(QStringLiteral("window.zavrekMenu.lines().filter(function(l){"
                                   "return l==='g';}).length"))
                     .toInt(),
                 200);
        // Only Grup 0 of "ev" is open, and it holds 15000 / 100 = 150 channels, so the lines are 2
        // + 200 + 150 = 352.
        QCOMPARE(js(QStringLiteral("window.zavrekMenu.lines().length")).toInt(),
                 2 + 200 + longChannels * 3 / 4 / 100);

        // Every group unfolded: still a screenful in the document.
        js(QStringLiteral("document.querySelectorAll('.ghead.closed .group-head')"
                          ".forEach(function(h){h.click();});true"));
        // Fires scroll after moving halfway so the page redraws the rows for the new position.
        js(QStringLiteral("var m=document.getElementById('list');m.scrollTop=m.scrollHeight/2;"
                          "m.dispatchEvent(new Event('scroll'));true"));
        // ev.a1, at the very top, must leave the document while rows are still drawn, which shows
        // rows being replaced as the list scrolls.
        QVERIFY(waitFor([&] {
            return js(QStringLiteral("document.querySelectorAll('.row').length")).toInt() > 5 &&
                   !js(QStringLiteral("!!document.querySelector('.ch[data-id=\"ev.a1\"]')"))
                        .toBool();
        }));
        QVERIFY(js(QStringLiteral("document.querySelectorAll('.row').length")).toInt() < 100);

        // The search reaches the far end of the list.
        js(QStringLiteral("var q=document.getElementById('q');q.value='kanal 19999';"
                          "q.dispatchEvent(new Event('input'));true"));
        QCOMPARE(js(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('.ch'),"
                                   "function(b){return b.dataset.id;}).join()"))
                     .toString(),
                 QStringLiteral("uzun.19999"));

        // Steps wrap inside the second list, questions reach a channel out of view.
        QCOMPARE(ask(QStringLiteral(R"({"op":"step","delta":1,"from":"uzun.19999"})"))
                     .value(QLatin1String("id"))
                     .toString(),
                 QStringLiteral("uzun.15000"));
        // ev.a1 is out of view here, yet its guide entry is still answered.
        const QJsonObject about = ask(QStringLiteral(R"({"op":"describe","id":"ev.a1"})"));
        QCOMPARE(about.value(QLatin1String("now")).toString(), QStringLiteral("Akşam Haberleri"));
        // No long-list channel has its own number, so ev.a1 is number 1 by position.
        QCOMPARE(about.value(QLatin1String("number")).toInt(), 1);

        // The guide was asked for a screenful at a time, never for the whole list.
        const QStringList requests = m_http.requests().mid(asked);
        const QStringList guide = requests.filter(QStringLiteral("/guide/now.json"));
        QVERIFY(!guide.isEmpty());
        // Each guide request names its ids and holds fewer than 200 commas, so it asks for far
        // fewer than 20000 channels.
        for (const QString& r : guide) {
            QVERIFY2(r.contains(QLatin1String("?ids=")), qPrintable(r));
            QVERIFY2(r.count(u',') < 200, qPrintable(r.left(200)));
        }
    }

    // After a theme change the menu comes back with the playing channel in view,
    // marked, its folded group open, however far down the list it is.
    void reloadShowsThePlayingChannel()
    {
        js(QStringLiteral("localStorage.clear()"));
        // The ready probe is just "true", because ev.a1's guide mark need not be drawn while the
        // view shows a channel far down.
        QVERIFY(openMenu(QStringLiteral("/long-playing"), QStringLiteral("true")));
        // The title is cut at its first "*" and compared with the playing channel's id.
        QCOMPARE(js(QStringLiteral("document.title")).toString().section(u'*', 0, 0),
                 QStringLiteral("id=uzun.14999"));
        // The active row outside .mine must be uzun.14999 and lie wholly inside the list's visible
        // box.
        QVERIFY(
            js(QStringLiteral("(function(){var b=document.querySelector("
                              "'.row:not(.mine) .ch.active');if(!b)return false;"
                              "var r=b.getBoundingClientRect(),m=document.getElementById('list')"
                              ".getBoundingClientRect();return b.dataset.id==='uzun.14999'&&"
                              "r.top>=m.top&&r.bottom<=m.bottom;})()"))
                .toBool());
        // The playing row is also marked for assistive technology with aria-current="true".
        QCOMPARE(
            js(QStringLiteral("document.querySelector('.ch.active').getAttribute('aria-current')"))
                .toString(),
            QStringLiteral("true"));
    }

    // Questions about channels change nothing in the menu.
    void questionsAnswerWithoutSelecting_data()
    {
        // expected holds only the fields the answer must contain; other fields are not checked.
        QTest::addColumn<QString>("request");
        QTest::addColumn<QVariantMap>("expected"); // fields the answer must hold
        // The answer's logo is the absolute address the relative path logos/ev.a1.png resolves to
        // under /data/.
        const QString logo = m_http.baseUrl() + QStringLiteral("/data/logos/ev.a1.png");
        // From yedek.b1 the lookup searches "yedek", where position 3 is yedek.b3.
        QTest::newRow("lookup found") << R"({"op":"lookup","number":3,"from":"yedek.b1"})"
                                      << QVariantMap{{"op", "lookup"},
                                                     {"number", 3},
                                                     {"found", true},
                                                     {"id", "yedek.b3"},
                                                     {"name", "Yedek Üç"}};
        QTest::newRow("lookup by tvg-chno") << R"({"op":"lookup","number":101,"from":"ev.a2"})"
                                            << QVariantMap{{"op", "lookup"},
                                                           {"number", 101},
                                                           {"found", true},
                                                           {"id", "ev.a1"},
                                                           {"name", "Akşam Kanalı"}};
        // Number 1 finds nothing: ev.a1 carries 101 instead, and no "ev" channel is reached by
        // position 1.
        QTest::newRow("lookup not found")
            << R"({"op":"lookup","number":1,"from":"ev.a2"})"
            << QVariantMap{{"op", "lookup"}, {"number", 1}, {"found", false}};
        // nowStart and nowEnd are doubles, so they print the same as the answer's JSON numbers
        // when both are compared as text.
        QTest::newRow("describe with now and next")
            << R"({"op":"describe","id":"ev.a1"})"
            << QVariantMap{{"op", "describe"},
                           {"id", "ev.a1"},
                           {"found", true},
                           {"number", 101},
                           {"name", "Akşam Kanalı"},
                           {"list", "Ev Listesi"},
                           {"logo", logo},
                           {"now", "Akşam Haberleri"},
                           {"nowStart", double(m_now - 600000)},
                           {"nowEnd", double(m_now + 1200000)},
                           {"next", "Spor Saati"}};
        // yedek.b2 has no guide entry, so the answer carries an empty now and next and zero times.
        QTest::newRow("describe without a guide")
            << R"({"op":"describe","id":"yedek.b2"})"
            << QVariantMap{{"op", "describe"}, {"id", "yedek.b2"},    {"found", true},
                           {"number", 2},      {"name", "Yedek İki"}, {"list", "Yedek"},
                           {"now", ""},        {"nowStart", 0},       {"nowEnd", 0},
                           {"next", ""}};
        QTest::newRow("describe unknown")
            << R"({"op":"describe","id":"gone"})"
            << QVariantMap{{"op", "describe"}, {"id", "gone"}, {"found", false}};
    }
    void questionsAnswerWithoutSelecting()
    {
        QFETCH(QString, request);
        QFETCH(QVariantMap, expected);
        js(QStringLiteral("localStorage.clear()"));
        QVERIFY(openMenu());
        const QString before = js(QStringLiteral("document.title")).toString();
        const QVariantMap answer = ask(request).toVariantMap();
        // Each expected key must be present, and its value must match as text.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QVERIFY2(answer.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(answer.value(it.key()).toString(), it.value().toString());
        }
        // A question must leave the title as it was and add nothing to recently played.
        QCOMPARE(js(QStringLiteral("document.title")).toString(), before);
        QCOMPARE(js(QStringLiteral("window.zavrekMenu.recent().length")).toInt(), 0);
    }

    // Malformed requests get no answer and change nothing; the next good one works.
    void badRequestsAreIgnored()
    {
        QVERIFY(openMenu());
        const QString before = js(QStringLiteral("document.title")).toString();
        // Six string details that are empty, not JSON, not an object, null or an unknown op, plus
        // one detail sent as an object and not a string.
        const QString bad =
            QString::fromLatin1(listen) +
            QStringLiteral(
                "(function(){"
                "['', 'step', '{', '[]', 'null', '{\"op\":\"explode\"}'].forEach(function(t){"
                "document.dispatchEvent(new CustomEvent('zavrek-channel-request',{detail:t}));});"
                "document.dispatchEvent(new "
                "CustomEvent('zavrek-channel-request',{detail:{op:'step'}}));"
                "return window.answers.length;})()");
        // The answers are counted right after the dispatches and in the program's world, where
        // they would be collected.
        QCOMPARE(runJs(page(), bad, 10000, programWorld).toInt(), 0);
        QCOMPARE(js(QStringLiteral("document.title")).toString(), before);
        // With an empty from, the lookup uses the first list, where position 2 is ev.a2.
        QCOMPARE(ask(QStringLiteral(R"({"op":"lookup","number":2,"from":""})"))
                     .value(QLatin1String("id"))
                     .toString(),
                 QStringLiteral("ev.a2"));
    }
};

int main(int argc, char** argv)
{
    // Prepares the web engine process before the QApplication is built.
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestServerMenuPageE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_server_menu_page_e2e.moc"
