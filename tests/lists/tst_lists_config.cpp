/*
 * Tests ListConfig::read, which parses conf text against a folder that relative paths resolve in.
 * It returns the lists with their guides, the refresh interval and a list of warnings. The data
 * rows cover repeated, commented, spaced and duplicate lines, refused schemes and refresh values,
 * and a second test checks that list ids follow their line's location.
 */
#include "lists/listconfig.h"
#include "lists/userlists.h"

#include <QtTest>

class TestListsConfig final : public QObject
{
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QString>("conf");
        QTest::addColumn<QStringList>("locations");
        QTest::addColumn<QStringList>("guides");
        QTest::addColumn<int>("refresh");
        QTest::addColumn<int>("warnings");

        QTest::newRow("nothing") << QString() << QStringList() << QStringList() << 720 << 0;
        // The expected results show that '#' lines are skipped, spaces around '=' are trimmed, an
        // unknown key with an empty value adds no warning, and the relative guide resolves against
        // /home/z. Every guide line is attached to every list, in order.
        QTest::newRow("repeated lines keep their order")
            << QStringLiteral("playlist=http://b.example/get.php?username=u&password=p\n"
                              "content-server=\n# playlist=http://ignored.example/x.m3u\n"
                              "playlist = /srv/a.m3u\nguide=http://b.example/epg.xml.gz\n"
                              "guide=epg2.xml\n")
            << QStringList{"http://b.example/get.php?username=u&password=p", "/srv/a.m3u"}
            << QStringList{"http://b.example/epg.xml.gz", "/home/z/epg2.xml"} << 720 << 0;
        QTest::newRow("relative file from the program folder")
            << QStringLiteral("playlist=kanallar.m3u") << QStringList{"/home/z/kanallar.m3u"}
            << QStringList() << 720 << 0;
        QTest::newRow("same list twice counts once")
            << QStringLiteral("playlist=/a.m3u\nplaylist=/a.m3u") << QStringList{"/a.m3u"}
            << QStringList() << 720 << 0;
        // A refused line gives one warning and drops only itself; /b.m3u is still read.
        QTest::newRow("other schemes are refused")
            << QStringLiteral("playlist=ftp://x.example/a.m3u\nplaylist=/b.m3u")
            << QStringList{"/b.m3u"} << QStringList() << 720 << 1;
        QTest::newRow("refresh minutes")
            << QStringLiteral("list-refresh-minutes=1") << QStringList() << QStringList() << 1 << 0;
        // Refresh values below 1 are raised to 1, while a value that is not a number keeps the
        // default of 720 and adds a warning.
        QTest::newRow("refresh at least one minute")
            << QStringLiteral("list-refresh-minutes=0") << QStringList() << QStringList() << 1 << 0;
        QTest::newRow("refresh not a number keeps the default")
            << QStringLiteral("list-refresh-minutes=often") << QStringList() << QStringList() << 720
            << 1;
    }

    void lines()
    {
        QFETCH(QString, conf);
        QFETCH(QStringList, locations);
        QFETCH(QStringList, guides);
        QFETCH(int, refresh);
        QFETCH(int, warnings);

        // The second argument is the folder that relative playlist and guide paths are resolved
        // against.
        const ListConfig::Result result = ListConfig::read(conf, QStringLiteral("/home/z"));
        QStringList got;
        for (const UserList& list : result.lists) {
            got.append(list.location);
            // Each list is compared with the row's whole guide list, because guides belong to the
            // conf and not to a single line.
            QCOMPARE(list.guides, guides);
            QVERIFY(list.fromConf);
            QVERIFY(list.enabled);
            QVERIFY(!list.name.isEmpty());
        }
        QCOMPARE(got, locations);
        QCOMPARE(result.refreshMinutes, refresh);
        QCOMPARE(result.warnings.size(), warnings);
    }

    // Channel ids start with the list's id: it must not change when lines move or
    // others are added, or favourites of the list would be lost.
    void idsStayWithTheirLine()
    {
        // An empty base folder suffices because every location is absolute.
        const auto first = ListConfig::read(QStringLiteral("playlist=/a.m3u\nplaylist=/b.m3u"), {});
        const auto second = ListConfig::read(
            QStringLiteral("playlist=/c.m3u\nplaylist=/b.m3u\nplaylist=/a.m3u"), {});
        QCOMPARE(first.lists.size(), 2);
        QCOMPARE(second.lists.size(), 3);
        // /a.m3u moves from position 0 to position 2 and /b.m3u stays in place, yet both keep
        // their ids, so an id follows the location and not the line number.
        QCOMPARE(second.lists[2].id, first.lists[0].id);
        QCOMPARE(second.lists[1].id, first.lists[1].id);
        QVERIFY(first.lists[0].id != first.lists[1].id);
        // Ids are 1 to 12 lowercase letters or digits.
        const QRegularExpression idPattern(QStringLiteral("^[a-z0-9]{1,12}$"));
        for (const UserList& list : second.lists)
            QVERIFY2(idPattern.match(list.id).hasMatch(), qPrintable(list.id));
    }
};

QTEST_GUILESS_MAIN(TestListsConfig)
#include "tst_lists_config.moc"
