// Logs never hold a provider's password, however an address carries it: panels put
// the user's name and password into every stream address, and the relay's and
// conversion's addresses carry those addresses again, escaped once or more.

#include "vocabulary/redact.h"

#include <QTest>

class TestServerRedact : public QObject
{
    Q_OBJECT

private slots:
    void masksPasswords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // m3u_plus lists of panels name streams http://host/USER/PASS/ID.
        QTest::newRow("panel stream") << "fetch http://host:8080/john/s3cret/123.ts failed"
                                      << "fetch http://host:8080/***/***/123.ts failed";
        QTest::newRow("panel stream, no extension") << "http://p.tv/john/s3cret/123"
                                                    << "http://p.tv/***/***/123";
        QTest::newRow("panel stream, playlist") << "\"http://p.tv/john/s3cret/9.m3u8?x=1\""
                                                << "\"http://p.tv/***/***/9.m3u8?x=1\"";
        QTest::newRow("live") << "http://p.tv/live/john/s3cret/1.ts"
                              << "http://p.tv/live/***/***/1.ts";
        QTest::newRow("series") << "http://p.tv/series/john/s3cret/44.mkv"
                                << "http://p.tv/series/***/***/44.mkv";
        QTest::newRow("panel stream, escaped")
            << "GET /relay?c=a&u=http%3A%2F%2Fhost%3A8080%2Fjohn%2Fs3cret%2F123.ts&s=f HTTP/1.1"
            << "GET /relay?c=a&u=http%3A%2F%2Fhost%3A8080%2F***%2F***%2F123.ts&s=f HTTP/1.1";
        QTest::newRow("live, escaped in lower case")
            << "u=http%3a%2f%2fp.tv%2flive%2fjohn%2fs3cret%2f1.ts"
            << "u=http%3a%2f%2fp.tv%2flive%2f***%2F***%2F1.ts";
        QTest::newRow("live, escaped twice")
            << "GET /relay?c=a&u=http%253A%252F%252Fh%252Flive%252Fjohn%252Fs3cret%252F1.ts&s=f "
               "HTTP/1.1"
            << "GET /relay?c=a&u=http://h/live/***/***/1.ts&s=f HTTP/1.1";
        QTest::newRow("panel stream, escaped twice")
            << "u=http%253A%252F%252Fh%253A81%252Fjohn%252Fs3cret%252F7"
            << "u=http://h:81/***/***/7";
        QTest::newRow("password field, escaped twice")
            << "u=http%253A%252F%252Fh%252Fget.php%253Fusername%253Djohn%2526password%253Ds3cret"
            << "u=http://h/get.php?username=john&password=***";
        QTest::newRow("user part, escaped three times")
            << "u=http%25253A%25252F%25252Fjohn%25253As3cret%252540h%25252Fa.m3u8"
            << "u=http://***@h/a.m3u8";
        QTest::newRow("decoded text keeps the line's fields")
            << "\"GET /c?u=http%253A%252F%252Fh%252Flive%252Fjohn%252Fs3cret%252F1.ts%253Fn%253Da%"
               "252520b%252522 HTTP/1.1\" 200"
            << "\"GET /c?u=http://h/live/***/***/1.ts?n=a%20b%22 HTTP/1.1\" 200";
        // Nothing secret stays as it was written.
        QTest::newRow("dated page") << "http://news.example/2024/05/article"
                                    << "http://news.example/2024/05/article";
        QTest::newRow("own file") << "GET /data/media/canli/seg001.ts HTTP/1.1"
                                  << "GET /data/media/canli/seg001.ts HTTP/1.1";
        QTest::newRow("escaped, nothing secret") << "GET /menu4.asp?q=Show%20TV%2Fhaber HTTP/1.1"
                                                 << "GET /menu4.asp?q=Show%20TV%2Fhaber HTTP/1.1";
    }
    void masksPasswords()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString masked = zavrek::redactSecrets(text);
        QCOMPARE(masked, expected);
        QVERIFY2(!masked.contains(QLatin1String("s3cret")), qPrintable(masked));
    }

    // A list's or guide's address in a log line: the host says where, the rest is the
    // provider's (and often holds the login in a form no mask can know).
    void namesAddressesByHost_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("logged");
        QTest::newRow("panel list")
            << "http://tv.example:8080/get.php?username=john&password=s3cret"
            << "http://tv.example:8080";
        QTest::newRow("login in the path") << "https://cdn.example/k/john/s3cret/list.m3u"
                                           << "https://cdn.example";
        QTest::newRow("user part") << "http://john:s3cret@tv.example/list.m3u"
                                   << "http://tv.example";
        QTest::newRow("upper-case scheme") << "HTTP://TV.example/a?token=x"
                                           << "http://tv.example";
        QTest::newRow("local file") << "/home/ali/lists/tv.m3u"
                                    << "/home/ali/lists/tv.m3u";
        QTest::newRow("file with a login") << "/srv/live/john/s3cret/x.m3u"
                                           << "/srv/live/***/***/x.m3u";
        QTest::newRow("no host") << "http:///list.m3u"
                                 << "http:///list.m3u";
    }

    void namesAddressesByHost()
    {
        QFETCH(QString, address);
        QFETCH(QString, logged);
        QCOMPARE(zavrek::addressForLog(address), logged);
    }
};

QTEST_GUILESS_MAIN(TestServerRedact)
#include "tst_server_redact.moc"
