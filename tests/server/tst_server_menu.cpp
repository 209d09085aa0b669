// The menu for operators' long lists: the kept page (ETag, 304, rebuilt only for
// a new list, the reload variant), the playlist store that never makes a page
// wait for a parse, the page's markup and its search folding.

#include "content/assets.h"
#include "content/escaping.h"
#include "content/menucache.h"
#include "content/pages.h"
#include "content/playlist.h"
#include "content/playliststore.h"
#include "vocabulary/titlecodec.h"

#include <QFile>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <future>

using namespace zavrek;
using namespace zavrek::server;

Q_DECLARE_METATYPE(zavrek::server::Language)

namespace {

PlaylistStore::Snapshot listOf(int count, quint64 generation)
{
    PlaylistStore::Snapshot s;
    s.generation = generation;
    for (int i = 0; i < count; ++i) {
        Channel ch;
        ch.id = QStringLiteral("kanal-%1").arg(i);
        ch.name = QStringLiteral("Kanal %1 TV").arg(i);
        ch.group = i % 2 ? QStringLiteral("Haber") : QStringLiteral("Ulusal");
        ch.url = QStringLiteral("https://a.example/%1.m3u8").arg(i);
        ch.kind = StreamKind::Hls;
        s.channels << ch;
    }
    return s;
}

QByteArray playlistText(int count, const QString& prefix)
{
    QByteArray out = "#EXTM3U\n";
    for (int i = 0; i < count; ++i)
        out += QStringLiteral("#EXTINF:-1 tvg-id=\"%1%2\",%1 %2\nhttps://a.example/%2.m3u8\n")
                   .arg(prefix)
                   .arg(i)
                   .toUtf8();
    return out;
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), content.size());
}

// The data block the menu's script draws from.
QJsonObject menuData(const QString& html)
{
    const QString open = QStringLiteral("<script type=\"application/json\" id=\"menu-data\">");
    const auto from = html.indexOf(open);
    if (from < 0)
        return {};
    const auto start = from + open.size();
    return QJsonDocument::fromJson(
               html.mid(start, html.indexOf(QLatin1String("</script>"), start) - start).toUtf8())
        .object();
}

} // namespace

class TestServerMenu final : public QObject
{
    Q_OBJECT

private slots:
    void keptPageHasAStableTagAndAnswers304()
    {
        MenuCache cache;
        const auto list = listOf(50, 1);
        const auto first = cache.answer(list, Language::Turkish, Theme{}, {}, {});
        QCOMPARE(first.status, 200);
        QVERIFY(first.etag.startsWith('"') && first.etag.endsWith('"'));
        // The kept page is the page.
        QCOMPARE(first.body(), pages::menu(list.channels, Language::Turkish, Theme{}).toUtf8());
        const auto again = cache.answer(list, Language::Turkish, Theme{}, {}, {});
        QCOMPARE(again.etag, first.etag);
        QCOMPARE(cache.builds(), 1);

        const auto unchanged = cache.answer(list, Language::Turkish, Theme{}, {}, first.etag);
        QCOMPARE(unchanged.status, 304);
        QVERIFY(unchanged.parts.isEmpty());
        QCOMPARE(cache.answer(list, Language::Turkish, Theme{}, {}, "W/" + first.etag).status, 304);
        QCOMPARE(cache.answer(list, Language::Turkish, Theme{}, {}, "\"x\", " + first.etag).status,
                 304);
        QCOMPARE(cache.answer(list, Language::Turkish, Theme{}, {}, "\"x\"").status, 200);

        // Another language or theme is another page with another tag.
        const auto english = cache.answer(list, Language::English, Theme{}, {}, first.etag);
        QCOMPARE(english.status, 200);
        QVERIFY(english.etag != first.etag);
        const auto gold =
            cache.answer(list, Language::Turkish, Theme{"FFF395", "FFD000"}, {}, first.etag);
        QCOMPARE(gold.status, 200);
        QVERIFY(gold.body().contains("--accent:#FFD000"));
        QCOMPARE(cache.builds(), 3);
    }

    void newListRebuildsOnce()
    {
        MenuCache cache;
        auto list = listOf(20, 1);
        const auto old = cache.answer(list, Language::English, Theme{}, {}, {});
        list = listOf(21, 2);
        // A new list prepared off the request path: the next request builds nothing.
        cache.prepare(list);
        QCOMPARE(cache.builds(), 2);
        // Until the new list is shown, requests come with the old one: its page is
        // still there, not built again for each of them.
        QCOMPARE(cache.answer(listOf(20, 1), Language::English, Theme{}, {}, {}).etag, old.etag);
        QCOMPARE(cache.builds(), 2);
        const auto fresh = cache.answer(list, Language::English, Theme{}, {}, old.etag);
        QCOMPARE(fresh.status, 200);
        QVERIFY(fresh.etag != old.etag);
        QVERIFY(fresh.body().contains("kanal-20"));
        QCOMPARE(cache.builds(), 2);
        // An old snapshot still in a request's hands does not replace the newer page.
        cache.answer(listOf(20, 1), Language::English, Theme{}, {}, {});
        QCOMPARE(cache.answer(list, Language::English, Theme{}, {}, {}).etag, fresh.etag);
    }

    // The reload after a theme change: the kept page with the playing channel's
    // title first, byte for byte what the page builder makes for it.
    void reloadVariantPutsThePlayingChannelFirst_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("known");
        QTest::newRow("playing") << "kanal-7" << true;
        QTest::newRow("gone") << "kanal-999" << false;
    }
    void reloadVariantPutsThePlayingChannelFirst()
    {
        QFETCH(QString, current);
        QFETCH(bool, known);
        MenuCache cache;
        const auto list = listOf(30, 1);
        const auto plain = cache.answer(list, Language::English, Theme{}, {}, {});
        const auto reload = cache.answer(list, Language::English, Theme{}, current, {});
        QCOMPARE(reload.body(),
                 pages::menu(list.channels, Language::English, Theme{}, current).toUtf8());
        QCOMPARE(cache.builds(), 1);
        QCOMPARE(reload.etag != plain.etag, known);
        if (known) {
            QVERIFY(
                reload.body().contains("<title>" +
                                       html::escape(zavrek::protocol::channelTitle(
                                                        list.channels[7].id, list.channels[7].name))
                                           .toUtf8() +
                                       "</title>"));
            // Each variant is revalidated against its own tag.
            QCOMPARE(cache.answer(list, Language::English, Theme{}, current, reload.etag).status,
                     304);
            QCOMPARE(cache.answer(list, Language::English, Theme{}, current, plain.etag).status,
                     200);
            QCOMPARE(cache.answer(list, Language::English, Theme{}, {}, reload.etag).status, 200);
        }
    }

    // The page carries its channels as data for its script, which draws the rows
    // near the screen only; a search box, the texts of favourites and recently
    // played, and no inline script (the policy allows scripts from the server only).
    void menuPageMarkup()
    {
        ChannelList channels;
        for (int i = 0; i < 3; ++i) {
            Channel ch;
            ch.id = QStringLiteral("c%1").arg(i);
            ch.name = QStringLiteral("İzmir %1").arg(i);
            ch.group = QStringLiteral("G%1").arg(i);
            ch.logo = QStringLiteral("logos/%1.png").arg(i);
            ch.number = 10 + i;
            ch.url = QStringLiteral("https://a.example/x.m3u8");
            channels << ch;
        }
        const QString html = pages::menu(channels, Language::Turkish, Theme{});
        const QJsonObject data = menuData(html);
        const QJsonArray rows = data.value(QLatin1String("channels")).toArray();
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QJsonArray row = rows.at(i).toArray();
            QCOMPARE(row.at(0).toString(),
                     zavrek::protocol::channelTitle(channels[i].id, channels[i].name));
            QCOMPARE(row.at(2).toInt(), 10 + i);
            QCOMPARE(row.at(4).toString(), channels[i].logo);
            // The name is in the title: not sent twice.
            QCOMPARE(row.size(), 5);
        }
        QCOMPARE(data.value(QLatin1String("groups")).toArray().size(), 3);
        QVERIFY(html.contains(QLatin1String("<meta name=\"zavrek-channels\" content=\"1\">")));
        QVERIFY(html.contains(QLatin1String("id=\"q\" type=\"search\"")));
        QVERIFY(html.contains(QLatin1String("Favoriler")));
        QVERIFY(html.contains(QLatin1String("Son izlenenler")));
        QVERIFY(html.contains(QLatin1String("role=\"status\"")));
        // Every script is a served file or data.
        const QRegularExpression scripts(QStringLiteral("<script([^>]*)>"));
        int count = 0;
        for (auto it = scripts.globalMatch(html); it.hasNext(); ++count) {
            const QString attributes = it.next().captured(1);
            QVERIFY2(attributes.contains(QLatin1String("src=\"/assets/")) ||
                         attributes.contains(QLatin1String("type=\"application/json\"")),
                     qPrintable(attributes));
        }
        QCOMPARE(count, 3);
        QVERIFY(!html.contains(QLatin1String(" onerror=")) &&
                !html.contains(QLatin1String(" onclick=")));
    }

    // Each list is a section of its own with its groups below it, in the order the
    // lists first come, however their channels are mixed; a group of the same
    // name in two lists is two groups.
    void listsAreSectionsWithTheirOwnGroups()
    {
        auto make = [](const char* id, const char* list, const char* group) {
            Channel ch;
            ch.id = QLatin1String(id);
            ch.name = QLatin1String(id);
            ch.listId = QLatin1String(list);
            ch.listName = QString::fromLatin1(list).toUpper();
            ch.group = QLatin1String(group);
            return ch;
        };
        const ChannelList channels = {make("a1", "ev", "Haber"), make("b1", "is", "Haber"),
                                      make("a2", "ev", "Spor"), make("b2", "is", "Film"),
                                      make("a3", "ev", "Haber")};
        const QJsonObject data = menuData(pages::menu(channels, Language::English, Theme{}));
        QJsonArray lists;
        lists << QJsonObject{{"id", "ev"}, {"name", "EV"}}
              << QJsonObject{{"id", "is"}, {"name", "IS"}};
        QCOMPARE(data.value(QLatin1String("lists")).toArray(), lists);
        QStringList groups;
        for (const auto& g : data.value(QLatin1String("groups")).toArray())
            groups << QStringLiteral("%1/%2")
                          .arg(g.toArray().at(1).toInt())
                          .arg(g.toArray().at(0).toString());
        QCOMPARE(groups, (QStringList{"0/Haber", "0/Spor", "1/Haber", "1/Film"}));
        // Channels stay in the list's order, each pointing at its own list's group.
        QStringList placed;
        for (const auto& c : data.value(QLatin1String("channels")).toArray())
            placed << QString::number(c.toArray().at(1).toInt());
        QCOMPARE(placed, (QStringList{"0", "2", "1", "3", "0"}));
    }

    // A list shown from its last good copy carries when that copy was fetched and
    // why the last try failed; a list whose last try worked carries neither, and a
    // note of a list without channels in the menu is left out. The reason is in
    // the page's language alone.
    void listNotesReachTheSections_data()
    {
        QTest::addColumn<Language>("lang");
        QTest::addColumn<QString>("error");
        QTest::newRow("Turkish") << Language::Turkish << QStringLiteral("sunucu çöktü (HTTP 500)");
        QTest::newRow("English") << Language::English << QStringLiteral("it broke (HTTP 500)");
    }
    void listNotesReachTheSections()
    {
        QFETCH(Language, lang);
        QFETCH(QString, error);
        auto make = [](const char* id, const char* list) {
            Channel ch;
            ch.id = QLatin1String(id);
            ch.name = QLatin1String(id);
            ch.listId = QLatin1String(list);
            ch.listName = QString::fromLatin1(list).toUpper();
            return ch;
        };
        const QDateTime fetched = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
        QList<ListNote> notes;
        notes << ListNote{"ev",
                          "EV",
                          1,
                          fetched,
                          {QStringLiteral("sunucu çöktü (HTTP 500)"),
                           QStringLiteral("it broke (HTTP 500)")}}
              << ListNote{"is", "IS", 1, fetched, {}}
              << ListNote{"yok", "YOK", -1, QDateTime(), LocalisedText::same("timeout")};
        const QJsonObject data =
            menuData(pages::menu({make("a1", "ev"), make("b1", "is")}, lang, Theme{}, {}, notes));
        QJsonArray lists;
        lists << QJsonObject{{"id", "ev"},
                             {"name", "EV"},
                             {"updated", 1'700'000'000'000.0},
                             {"error", error}}
              << QJsonObject{{"id", "is"}, {"name", "IS"}};
        QCOMPARE(data.value(QLatin1String("lists")).toArray(), lists);
    }

    // What the menu shows before each name and the program tunes by.
    void shownNumbers_data()
    {
        QTest::addColumn<QStringList>("channels"); // "list:tvg-chno", 0: none
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("places") << QStringList{":0", ":0", ":0"} << QList<int>{1, 2, 3};
        QTest::newRow("tvg-chno") << QStringList{":7", ":0", ":12"} << QList<int>{7, 2, 12};
        QTest::newRow("each list counts from one")
            << QStringList{"a:0", "b:0", "a:0", "b:5", "b:0"} << QList<int>{1, 1, 2, 5, 3};
        QTest::newRow("none") << QStringList{} << QList<int>{};
    }
    void shownNumbers()
    {
        QFETCH(QStringList, channels);
        QFETCH(QList<int>, numbers);
        ChannelList list;
        for (const QString& c : channels) {
            Channel ch;
            ch.listId = c.section(u':', 0, 0);
            ch.number = c.section(u':', 1).toInt();
            list << ch;
        }
        QCOMPARE(pages::shownNumbers(list), numbers);
    }

    // A name whose title reads otherwise (a category word gets a joiner) is sent
    // as it is, for the row and the search; any other name only in its title.
    void nameTravelsInTheTitle_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("separate");
        QTest::newRow("plain") << "Kanal D" << false;
        QTest::newRow("category word") << "Show TV" << true;
        QTest::newRow("id in it") << "Kanal?id=3" << true;
        QTest::newRow("markup") << "<b>Kral</b> \"Pop\"" << false;
    }
    void nameTravelsInTheTitle()
    {
        QFETCH(QString, name);
        QFETCH(bool, separate);
        Channel ch;
        ch.id = QStringLiteral("k");
        ch.name = name;
        const QString html = pages::menu({ch}, Language::Turkish, Theme{});
        const QJsonArray row =
            menuData(html).value(QLatin1String("channels")).toArray().at(0).toArray();
        QCOMPARE(row.at(0).toString(), zavrek::protocol::channelTitle(ch.id, ch.name));
        QCOMPARE(row.size() == 6, separate);
        if (separate)
            QCOMPARE(row.at(5).toString(), name);
        else
            QVERIFY(row.at(0).toString().endsWith(name));
        QVERIFY(!html.contains(QLatin1String("<b>Kral")));
    }

    void noPageHasInlineScript()
    {
        Channel ch;
        ch.id = QStringLiteral("a");
        ch.name = QStringLiteral("A");
        ch.kind = StreamKind::Hls;
        const QStringList all = {
            pages::player(&ch, QStringLiteral("/x.m3u8"), {}, ch.id, Language::Turkish, false,
                          {{1, 2, QStringLiteral("</script><script>alert(1)")}}),
            pages::ticker({}, Language::Turkish, Theme{}),
            pages::banner(Language::English, Theme{}, 1),
            pages::recommendation(),
        };
        for (const auto& html : all) {
            const QRegularExpression inline_(
                QStringLiteral("<script(?![^>]*(src=|application/json))"));
            QVERIFY2(!inline_.match(html).hasMatch(), qPrintable(html.left(400)));
            QVERIFY(!html.contains(QLatin1String("alert(1)</script>")));
        }
        for (const char* name : {"menu.js", "player.js", "ticker.js", "banner.js", "blank.js"}) {
            const auto* a = assets::find(QLatin1String(name));
            QVERIFY2(a && !a->body.isEmpty(), name);
            QVERIFY(assets::address(QLatin1String(name))
                        .startsWith(QStringLiteral("/assets/") + QLatin1String(name) +
                                    QStringLiteral("?v=")));
        }
        QVERIFY(!assets::find(QStringLiteral("../pages.cpp")));
    }

    // The menu's own folding, run in a JavaScript engine: what the search box
    // does with what the user types and with the channel names.
    void searchFoldsTurkishLetters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("dotted capital I") << "istanbul"
                                          << "İSTANBUL TV" << true;
        QTest::newRow("dotless small") << "istanbul"
                                       << "ıstanbul" << true;
        QTest::newRow("capital I") << "ilgaz"
                                   << "ILGAZ FM" << true;
        QTest::newRow("typed dotted") << "İst"
                                      << "istanbul" << true;
        QTest::newRow("typed dotless") << "ılgaz"
                                       << "Ilgaz" << true;
        QTest::newRow("s cedilla") << "sehir"
                                   << "Şehir Haber" << true;
        QTest::newRow("g breve") << "guney"
                                 << "Güney Kanal" << true;
        QTest::newRow("soft g") << "dogu"
                                << "Doğu TV" << true;
        QTest::newRow("o umlaut") << "oz"
                                  << "Öz Müzik" << true;
        QTest::newRow("c cedilla") << "cukurova"
                                   << "ÇUKUROVA" << true;
        QTest::newRow("typed with marks") << "şov"
                                          << "Show Türk" << false;
        QTest::newRow("typed with marks 2") << "müz"
                                            << "MUZIK" << true;
        QTest::newRow("other letters") << "kral"
                                       << "Show TV" << false;
    }
    void searchFoldsTurkishLetters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(bool, found);
        QJSEngine js;
        const auto* script = assets::find(QStringLiteral("menu.js"));
        QVERIFY(script);
        const QJSValue loaded = js.evaluate(QString::fromUtf8(script->body));
        QVERIFY2(!loaded.isError(), qPrintable(loaded.toString()));
        const QJSValue fold = js.globalObject().property(QStringLiteral("zavrekFold"));
        QVERIFY(fold.isCallable());
        const QString a = fold.call({typed}).toString();
        const QString b = fold.call({name}).toString();
        QCOMPARE(b.contains(a), found);
    }

    // A parse never holds a page up: while the store reads a changed file, every
    // request gets the last list at once, and the new one replaces it whole.
    void readingNeverBlocksRequests()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.m3u"));
        writeFile(path, playlistText(10, QStringLiteral("eski")));
        QMutex logMutex;
        QStringList log;
        QSemaphore logEntered, logRelease;
        std::atomic<bool> holdLog{false};
        PlaylistStore store(path, [&](const QString& line) {
            {
                QMutexLocker lock(&logMutex);
                log << line;
            }
            if (holdLog.exchange(false)) {
                logEntered.release();
                logRelease.acquire();
            }
        });
        QSemaphore entered, release;
        std::atomic<bool> hold{false};
        store.setPrepare([&](const PlaylistStore::Snapshot&) {
            if (!hold)
                return;
            entered.release();
            release.acquire();
        });
        store.loadNow();
        const auto before = store.snapshot();
        QCOMPARE(before.channels.size(), 10);

        hold = true;
        writeFile(path, playlistText(2000, QStringLiteral("yeni")));
        // This request notices the change, starts the read and goes on.
        auto request = std::async(std::launch::async, [&] { return store.snapshot(); });
        QVERIFY2(request.wait_for(std::chrono::seconds(10)) == std::future_status::ready,
                 "a request waited for the read");
        QCOMPARE(request.get().generation, before.generation);
        // The read is done and held just before the new list is shown: requests
        // still get the old one, without waiting.
        QVERIFY(entered.tryAcquire(1, 10000));
        for (int i = 0; i < 3; ++i) {
            auto later = std::async(std::launch::async, [&] { return store.snapshot(); });
            QVERIFY(later.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
            QCOMPARE(later.get().channels.size(), 10);
        }
        release.release();
        QVERIFY(store.waitIdle(10000));
        const auto after = store.snapshot();
        QCOMPARE(after.channels.size(), 2000);
        QVERIFY(after.generation > before.generation);
        hold = false;

        // A bad file keeps the last good list; so does one that vanishes.
        writeFile(path, "not a list\n\x01\x02");
        store.snapshot();
        QVERIFY(store.waitIdle(10000));
        QCOMPARE(store.snapshot().channels.size(), 2000);
        QFile::remove(path);
        store.snapshot();
        QVERIFY(store.waitIdle(10000));
        QCOMPARE(store.snapshot().channels.size(), 2000);
        QCOMPARE(store.snapshot().generation, after.generation);
        {
            QMutexLocker lock(&logMutex);
            QCOMPARE(log.filter(QStringLiteral("keeping the last good list")).size(), 2);
        }

        // Nor does a log that writes slowly.
        holdLog = true;
        writeFile(path, "still not a list\n");
        store.snapshot();
        QVERIFY(logEntered.tryAcquire(1, 10000));
        auto whileLogging = std::async(std::launch::async, [&] { return store.snapshot(); });
        const bool answered =
            whileLogging.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        logRelease.release();
        QVERIFY2(answered, "a request waited for the log");
        QVERIFY(store.waitIdle(10000));
        QCOMPARE(store.snapshot().channels.size(), 2000);
    }

    // Lists of tens of thousands of channels are larger than 8 MiB; only what is
    // beyond any real list is refused, and the log says how large it was.
    void largeListsAreRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.m3u"));
        QByteArray text = playlistText(3, QStringLiteral("k"));
        text += "#" + QByteArray(9 * 1024 * 1024, 'x') + "\n";
        text += "#EXTINF:-1,Son\nhttps://a.example/son.m3u8\n";
        writeFile(path, text);
        const auto r = Playlist::load(path);
        QVERIFY(r.usable);
        QCOMPARE(r.channels.size(), 4);

        writeFile(path, QByteArray(Playlist::maxBytes + 1, '#'));
        const auto refused = Playlist::load(path);
        QVERIFY(!refused.usable);
        QVERIFY2(refused.problems.join(' ').contains(QString::number(Playlist::maxBytes + 1) +
                                                     QStringLiteral(" bytes, larger than")),
                 qPrintable(refused.problems.join(' ')));
    }

    void headerNamesTheGuide_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("guide");
        QTest::newRow("url-tvg") << QByteArray("#EXTM3U url-tvg=\"guide.xml.gz\"")
                                 << "guide.xml.gz";
        QTest::newRow("x-tvg-url") << QByteArray("#EXTM3U x-tvg-url='epg.xml'") << "epg.xml";
        QTest::newRow("first of a list")
            << QByteArray("#EXTM3U url-tvg=\"a.xml,b.xml\"") << "a.xml";
        QTest::newRow("both") << QByteArray("#EXTM3U url-tvg=\"a.xml\" x-tvg-url=\"b.xml\"")
                              << "a.xml";
        QTest::newRow("none") << QByteArray("#EXTM3U") << "";
    }
    void headerNamesTheGuide()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, guide);
        const auto r =
            Playlist::parse(header + "\n#EXTINF:-1 tvg-id=\"Show.TR\",Show\nhttp://a/b.m3u8\n");
        QCOMPARE(r.guideAddress, guide);
        QCOMPARE(r.channels.value(0).tvgId, QStringLiteral("Show.TR"));
    }
};

QTEST_GUILESS_MAIN(TestServerMenu)
#include "tst_server_menu.moc"
