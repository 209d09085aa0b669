// Channel switching as the program asks for it: requests dispatched from an
// isolated script world into the served menu page, in the real web engine. A
// selection must be exactly a click's (same title, same recently played), steps
// and numbers must follow each list's own order whatever the groups, the search
// and the favourites show, and a second list must keep its own numbers.

#include "content/assets.h"
#include "content/pages.h"
#include "content/protocol.h"
#include "panes/ui/webengineenvironment.h"
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

using namespace zavrek::server;

namespace {

// The program's own script world: what the page's scripts cannot see or change.
constexpr quint32 programWorld = QWebEngineScript::ApplicationWorld;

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
    ch.logo = QStringLiteral("logos/%1.png").arg(ch.id);
    ch.url = QStringLiteral("https://a.example/%1.m3u8").arg(ch.id);
    ch.kind = StreamKind::Hls;
    return ch;
}

// Two lists whose groups interleave the list's order: the menu shows "Haber"
// (a1, a3) above "Spor" (a2, a4), while the list runs a1, a2, a3, a4.
ChannelList fixtureChannels()
{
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

QVariant run(QWebEnginePage* page, const QString& script, quint32 world)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, world, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    waitFor([&] { return done; }, 10000);
    return result;
}

} // namespace

class TestServerMenuPageE2e final : public QObject
{
    Q_OBJECT

private:
    LoopbackHttpServer m_http;
    std::unique_ptr<QWebEngineView> m_view;
    qint64 m_now = 0;

    QWebEnginePage* page() const { return m_view->page(); }
    QVariant js(const QString& script) { return run(page(), script, QWebEngineScript::MainWorld); }

    // The menu as the program finds it: loaded, its script run, the guide shown.
    bool openMenu()
    {
        QSignalSpy loaded(m_view.get(), &QWebEngineView::loadFinished);
        m_view->load(QUrl(m_http.baseUrl() + QStringLiteral("/menu")));
        if (!loaded.wait(15000) || !loaded.first().first().toBool())
            return false;
        return waitFor([&] {
            return js(QStringLiteral("!!window.zavrekMenu && "
                                     "!!document.querySelector('.ch[data-id=\"ev.a1\"] .now')"))
                .toBool();
        });
    }

    // Asks as the program does and returns the page's answer (empty: none came).
    QJsonObject ask(const QString& request)
    {
        const QString send =
            QString::fromLatin1(listen) +
            QStringLiteral(
                "(function(){document.dispatchEvent(new CustomEvent('zavrek-channel-request',"
                "{detail:%1}));return true;})()")
                .arg(protocol::jsString(request));
        if (!run(page(), send, programWorld).toBool())
            return {};
        QString text;
        waitFor([&] {
            text = run(page(), QStringLiteral("window.answers.length ? window.answers[0] : ''"),
                       programWorld)
                       .toString();
            return !text.isEmpty();
        });
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_http.listen());
        m_now = QDateTime::currentMSecsSinceEpoch();
        const ChannelList channels = fixtureChannels();
        m_http.setPage(QStringLiteral("/menu"),
                       pages::menu(channels, Language::Turkish, Theme{}).toUtf8());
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
        m_http.setPage(QStringLiteral("/guide/now.json"), guide.toUtf8());
        m_view = std::make_unique<QWebEngineView>();
        m_view->resize(300, 400);
        m_view->show();
    }

    void cleanupTestCase() { m_view.reset(); }

    // The page says it takes part, so the program can tell this server from one
    // that does not.
    void pageSaysItSupportsSwitching()
    {
        QVERIFY(openMenu());
        QCOMPARE(js(QStringLiteral("(document.querySelector('meta[name=\"zavrek-channels\"]')"
                                   "||{}).content")),
                 QVariant(QStringLiteral("1")));
    }

    void requestSelectsLikeAClick_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("search");   // typed into the menu's search first
        QTest::addColumn<QString>("starred");  // a favourite, shown above the groups
        QTest::addColumn<QString>("selected"); // the answer's id, empty: none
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
        QTest::newRow("search hides the next channel")
            << R"({"op":"step","delta":1,"from":"ev.a2"})"
            << "yedek"
            << ""
            << "ev.a3";
        QTest::newRow("favourite copy is not a step") << R"({"op":"step","delta":1,"from":"ev.a2"})"
                                                      << ""
                                                      << "yedek.b2"
                                                      << "ev.a3";
        QTest::newRow("tune by the list's own number")
            << R"({"op":"tune","number":101,"from":"ev.a3"})"
            << ""
            << ""
            << "ev.a1";
        QTest::newRow("tune by position") << R"({"op":"tune","number":3,"from":"ev.a1"})"
                                          << ""
                                          << ""
                                          << "ev.a3";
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
        QTest::newRow("tune to a number nobody has")
            << R"({"op":"tune","number":5,"from":"yedek.b1"})"
            << ""
            << ""
            << "";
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
        js(QStringLiteral("localStorage.clear()"));
        QVERIFY(openMenu());
        if (!starred.isEmpty()) {
            js(QStringLiteral("document.querySelector('.group:not(.mine) "
                              ".ch[data-id=\"%1\"]+.star').click()")
                   .arg(starred));
            QCOMPARE(js(QStringLiteral("document.querySelectorAll('#favs li').length")).toInt(), 1);
        }
        if (!search.isEmpty()) {
            js(QStringLiteral("var q=document.getElementById('q');q.value=%1;"
                              "q.dispatchEvent(new Event('input'))")
                   .arg(protocol::jsString(search)));
            QVERIFY(js(QStringLiteral("document.getElementById('list').classList."
                                      "contains('searching')"))
                        .toBool());
        }
        const QString before = js(QStringLiteral("document.title")).toString();

        const QJsonObject answer = ask(request);
        const QJsonObject sent = QJsonDocument::fromJson(request.toUtf8()).object();
        QCOMPARE(answer.value(QLatin1String("op")).toString(),
                 sent.value(QLatin1String("op")).toString());
        QCOMPARE(answer.value(QLatin1String("id")).toString(), selected);
        if (selected.isEmpty()) {
            QCOMPARE(js(QStringLiteral("document.title")).toString(), before);
            QCOMPARE(js(QStringLiteral("document.querySelectorAll('#recent li').length")).toInt(),
                     0);
            return;
        }
        // The title a click sets, and what a click leaves behind.
        for (const auto& ch : fixtureChannels()) {
            if (ch.id == selected)
                QCOMPARE(js(QStringLiteral("document.title")).toString(),
                         protocol::channelTitle(ch));
        }
        QCOMPARE(js(QStringLiteral("document.querySelector('#recent .ch').dataset.id")).toString(),
                 selected);
        QCOMPARE(js(QStringLiteral("document.querySelector('.group:not(.mine) .ch.active')"
                                   ".dataset.id"))
                     .toString(),
                 selected);
    }

    // Questions about channels change nothing in the menu.
    void questionsAnswerWithoutSelecting_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QVariantMap>("expected"); // fields the answer must hold
        const QString logo = m_http.baseUrl() + QStringLiteral("/data/logos/ev.a1.png");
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
        QTest::newRow("lookup not found")
            << R"({"op":"lookup","number":1,"from":"ev.a2"})"
            << QVariantMap{{"op", "lookup"}, {"number", 1}, {"found", false}};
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
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QVERIFY2(answer.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(answer.value(it.key()).toString(), it.value().toString());
        }
        QCOMPARE(js(QStringLiteral("document.title")).toString(), before);
        QCOMPARE(js(QStringLiteral("document.querySelectorAll('#recent li').length")).toInt(), 0);
    }

    // Malformed requests get no answer and change nothing; the next good one works.
    void badRequestsAreIgnored()
    {
        QVERIFY(openMenu());
        const QString before = js(QStringLiteral("document.title")).toString();
        const QString bad =
            QString::fromLatin1(listen) +
            QStringLiteral(
                "(function(){"
                "['', 'step', '{', '[]', 'null', '{\"op\":\"explode\"}'].forEach(function(t){"
                "document.dispatchEvent(new CustomEvent('zavrek-channel-request',{detail:t}));});"
                "document.dispatchEvent(new "
                "CustomEvent('zavrek-channel-request',{detail:{op:'step'}}));"
                "return window.answers.length;})()");
        QCOMPARE(run(page(), bad, programWorld).toInt(), 0);
        QCOMPARE(js(QStringLiteral("document.title")).toString(), before);
        QCOMPARE(ask(QStringLiteral(R"({"op":"lookup","number":2,"from":""})"))
                     .value(QLatin1String("id"))
                     .toString(),
                 QStringLiteral("ev.a2"));
    }
};

int main(int argc, char** argv)
{
    WebEngineEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestServerMenuPageE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_server_menu_page_e2e.moc"
