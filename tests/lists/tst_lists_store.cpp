#include "lists/userlists.h"

#include <QtTest>

Q_DECLARE_METATYPE(UserList::Kind)

class TestListsStore final : public QObject
{
    Q_OBJECT

private:
    static QStringList order(const UserLists& lists)
    {
        QStringList names;
        for (const UserList& l : lists.lists())
            names.append(l.name);
        return names;
    }

    static UserLists three()
    {
        UserLists lists;
        for (const char* name : {"a", "b", "c"}) {
            UserList l;
            l.location = QStringLiteral("http://x.example/") + QLatin1String(name);
            l.name = QLatin1String(name);
            lists.add(l);
        }
        return lists;
    }

private slots:
    void moving_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("delta");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first down") << 0 << 1 << true << QStringList{"b", "a", "c"};
        QTest::newRow("last up") << 2 << -1 << true << QStringList{"a", "c", "b"};
        QTest::newRow("first up stays") << 0 << -1 << false << QStringList{"a", "b", "c"};
        QTest::newRow("last down stays") << 2 << 1 << false << QStringList{"a", "b", "c"};
        QTest::newRow("far stops at the end") << 0 << 9 << true << QStringList{"b", "c", "a"};
    }

    void moving()
    {
        QFETCH(int, which);
        QFETCH(int, delta);
        QFETCH(bool, moved);
        QFETCH(QStringList, expected);
        UserLists lists = three();
        QCOMPARE(lists.move(lists.lists()[which].id, delta), moved);
        QCOMPARE(order(lists), expected);
    }

    // A removed list's id must not come back for the next list: favourites of the
    // old list's channels would then point into the new one.
    void idsAreNeverReused()
    {
        UserLists lists = three();
        const QString lastId = lists.lists().last().id;
        QVERIFY(lists.remove(lastId));
        const auto reloaded = UserLists::fromJson(lists.toJson());
        QVERIFY(reloaded);
        UserLists again = *reloaded;
        UserList d;
        d.location = QStringLiteral("/d.m3u");
        d.kind = UserList::Kind::File;
        const QString id = again.add(d);
        QVERIFY(id != lastId);
        QVERIFY(!lists.lists().isEmpty());
        for (const UserList& l : again.lists())
            QVERIFY(QRegularExpression(QStringLiteral("^[a-z0-9]{1,12}$")).match(l.id).hasMatch());
        QCOMPARE(again.find(id)->name, QStringLiteral("d"));
    }

    void secretsStayOutOfTheFile_data()
    {
        QTest::addColumn<UserList::Kind>("kind");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("secret");
        QTest::newRow("provider login")
            << UserList::Kind::Provider << QStringLiteral("http://panel.example:8080")
            << QStringLiteral("s3cr3tpw") << true;
        QTest::newRow("password in the query")
            << UserList::Kind::Address
            << QStringLiteral("http://p.example/get.php?username=ali&password=s3cr3tpw&type=m3u")
            << QString() << true;
        QTest::newRow("user information")
            << UserList::Kind::Address << QStringLiteral("https://ali:s3cr3tpw@p.example/l.m3u")
            << QString() << true;
        QTest::newRow("credential path")
            << UserList::Kind::Address << QStringLiteral("http://p.example/live/ali/s3cr3tpw/1.m3u")
            << QString() << true;
        QTest::newRow("plain address")
            << UserList::Kind::Address << QStringLiteral("https://iptv.example/tr.m3u") << QString()
            << false;
        QTest::newRow("file") << UserList::Kind::File << QStringLiteral("/home/z/tr.m3u")
                              << QString() << false;
    }

    void secretsStayOutOfTheFile()
    {
        QFETCH(UserList::Kind, kind);
        QFETCH(QString, location);
        QFETCH(QString, password);
        QFETCH(bool, secret);

        UserLists lists;
        UserList l;
        l.kind = kind;
        l.location = location;
        l.user = kind == UserList::Kind::Provider ? QStringLiteral("ali") : QString();
        l.password = password;
        const QString id = lists.add(l);
        QCOMPARE(UserLists::needsSecret(*lists.find(id)), secret);
        const QByteArray json = lists.toJson();
        QVERIFY2(!json.contains("s3cr3tpw"), json.constData());

        const auto reloaded = UserLists::fromJson(json);
        QVERIFY(reloaded);
        QCOMPARE(reloaded->lists().size(), 1);
        UserLists back = *reloaded;
        if (secret)
            back.applySecret(id, UserLists::secretOf(l));
        const UserList& got = back.lists().first();
        QCOMPARE(got.location, location);
        QCOMPARE(got.password, password);
        QCOMPARE(got.kind, kind);
        QCOMPARE(got.id, id);
    }

    void foreignFiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("lists");
        QTest::newRow("not json") << QByteArray("playlist=x") << false << 0;
        QTest::newRow("array") << QByteArray("[]") << false << 0;
        QTest::newRow("bad id and kind")
            << QByteArray(
                   "{\"lists\":["
                   "{\"id\":\"A/B\",\"kind\":\"address\",\"location\":\"http:\\/\\/a.b\\/\"},"
                   "{\"id\":\"u1\",\"kind\":\"ftp\",\"location\":\"x\"},"
                   "{\"id\":\"u2\",\"kind\":\"file\",\"location\":\"\\/a.m3u\"},"
                   "{\"id\":\"u2\",\"kind\":\"file\",\"location\":\"\\/b.m3u\"},"
                   "{\"id\":\"u3\",\"kind\":\"file\"}]}")
            << true << 1;
    }

    void foreignFiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, read);
        QFETCH(int, lists);
        const auto result = UserLists::fromJson(json);
        QCOMPARE(bool(result), read);
        if (result)
            QCOMPARE(result->lists().size(), lists);
    }
};

QTEST_GUILESS_MAIN(TestListsStore)
#include "tst_lists_store.moc"
