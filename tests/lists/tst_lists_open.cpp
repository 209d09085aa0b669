/*
 * Checks the parts of opening a location that need no window. OpenTarget::classify sorts a
 * location into a channel list, a single stream or something unusable, using its first bytes, its
 * content type and the location itself. normalise turns an argument into an absolute path or a
 * trimmed address. isClean and OpenedAddresses refuse locations that carry control or line-break
 * characters. OpenedAddresses keeps opened locations newest first, with no duplicates and at most
 * capacity() of them, and writes them as an M3U playlist that fromPlaylist reads back to the same
 * list.
 */
#include "lists/openedaddresses.h"
#include "lists/opentarget.h"

#include <QtTest>

// Registers Kind as a metatype so that it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(OpenTarget::Kind)

class TestListsOpen final : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the bytes read from the head of the target, the reported content type (empty
    // for a local file or when none came), the location, and the kind expected.
    void classify_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("location");
        QTest::addColumn<OpenTarget::Kind>("kind");
        using K = OpenTarget::Kind;
        // An #EXTM3U header followed by #EXTINF entries makes a channel list, even though the name
        // ends in .m3u8.
        QTest::newRow("channel list") << QByteArray("#EXTM3U x-tvg-url=\"e.xml\"\n#EXTINF:-1 "
                                                    "tvg-id=\"a\",A\nhttp://h/1.ts\n")
                                      << QString() << QStringLiteral("/a.m3u8") << K::ChannelList;
        // A byte-order mark, CRLF line ends and leading empty lines must not hide the header.
        QTest::newRow("channel list with BOM and blank lines")
            << QByteArray("\xEF\xBB\xBF\r\n\r\n#EXTM3U\r\n#EXTINF:-1,A\r\nhttp://h/1\r\n")
            << QStringLiteral("audio/x-mpegurl") << QStringLiteral("http://h/get.php")
            << K::ChannelList;
        // The #EXT-X- tags make this one stream, outweighing the .m3u name, the list content type
        // and the #EXTINF line.
        QTest::newRow("HLS media playlist")
            << QByteArray("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\n"
                          "seg0.ts\n")
            << QStringLiteral("application/vnd.apple.mpegurl") << QStringLiteral("http://h/x.m3u")
            << K::SingleStream;
        // A master playlist naming variants is also one stream, even under a .m3u path.
        QTest::newRow("HLS master playlist")
            << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow.m3u8\n") << QString()
            << QStringLiteral("/srv/x.m3u") << K::SingleStream;
        // Binary heads are single streams whatever the type or name; the three rows cover a stream
        // type, an audio type and no type at all.
        QTest::newRow("MPEG-TS") << QByteArray("\x47\x40\x00\x10\x00", 5)
                                 << QStringLiteral("video/mp2t") << QStringLiteral("http://h/1.ts")
                                 << K::SingleStream;
        QTest::newRow("radio") << QByteArray("ID3\x03\x00", 5) << QStringLiteral("audio/mpeg")
                               << QStringLiteral("http://h/radio") << K::SingleStream;
        QTest::newRow("binary file") << QByteArray("\x1a\x45\xdf\xa3\x01", 5) << QString()
                                     << QStringLiteral("/v.webm") << K::SingleStream;
        // Bare address lines with no header still count as a list.
        QTest::newRow("plain address lines")
            << QByteArray("http://h/1.ts\nhttp://h/2.ts\n") << QStringLiteral("text/plain")
            << QStringLiteral("/a.txt") << K::ChannelList;
        // An answer that is HTML or JSON is unusable, even from an address shaped like a list
        // download.
        QTest::newRow("login page")
            << QByteArray("<!DOCTYPE html><title>Login</title>") << QStringLiteral("text/html")
            << QStringLiteral("http://h/get.php") << K::Unusable;
        QTest::newRow("json error")
            << QByteArray("{\"user_info\":{\"auth\":0}}") << QStringLiteral("application/json")
            << QStringLiteral("http://h/get.php") << K::Unusable;
        // Text that is neither a header nor addresses is unusable.
        QTest::newRow("unknown text") << QByteArray("hello") << QStringLiteral("text/plain")
                                      << QStringLiteral("/a.txt") << K::Unusable;
        // With no bytes and no type, only the location's shape decides: this query address counts
        // as a list and the .ts path below counts as a stream.
        QTest::newRow("silent list address")
            << QByteArray() << QString() << QStringLiteral("http://h/get.php?type=m3u_plus")
            << K::ChannelList;
        QTest::newRow("silent stream address")
            << QByteArray() << QString() << QStringLiteral("http://h/live/7.ts") << K::SingleStream;
    }

    void classify()
    {
        QFETCH(QByteArray, head);
        QFETCH(QString, type);
        QFETCH(QString, location);
        QFETCH(OpenTarget::Kind, kind);
        QCOMPARE(OpenTarget::classify(head, type, location), kind);
    }

    // Relative names are joined to the folder given as the second argument, /w here; file URLs
    // become local paths with percent escapes decoded; network addresses only lose surrounding
    // whitespace, with their query kept as it is.
    void normalise_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative file") << QStringLiteral("a b.m3u") << QStringLiteral("/w/a b.m3u");
        QTest::newRow("file address")
            << QStringLiteral("file:///srv/a%20b.m3u") << QStringLiteral("/srv/a b.m3u");
        QTest::newRow("address stays") << QStringLiteral(" http://h/get.php?a=1&b=2 ")
                                       << QStringLiteral("http://h/get.php?a=1&b=2");
    }

    void normalise()
    {
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        QCOMPARE(OpenTarget::normalise(argument, QStringLiteral("/w")), expected);
    }

    // Spaces and non-ASCII letters are clean, while C0 controls, DEL, C1 controls and the Unicode
    // line and paragraph separators are not.
    void controlCharactersAreRefused_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("clean");
        QTest::newRow("address") << QStringLiteral("http://h/get.php?a=1&b=2") << true;
        QTest::newRow("path with spaces and Turkish")
            << QStringLiteral("/srv/Kanal listesi ğüşıöç.m3u") << true;
        QTest::newRow("line break") << QStringLiteral("http://h/1.ts\nhttp://evil/2.ts") << false;
        QTest::newRow("carriage return") << QStringLiteral("http://h/1.ts\r#EXTINF:-1,x") << false;
        // The explicit length 15 keeps the embedded NUL, which a plain C string would end at: 13
        // characters of address, then the NUL, then x.
        QTest::newRow("NUL") << QString::fromUtf8("http://h/1.ts\0x", 15) << false;
        QTest::newRow("tab") << QStringLiteral("/srv/a\tb.m3u") << false;
        QTest::newRow("escape") << QStringLiteral("/srv/\x1b[2Ja.m3u") << false;
        QTest::newRow("DEL") << QStringLiteral("http://h/\x7f") << false;
        QTest::newRow("C1 next line") << QString::fromUtf16(u"http://h/1.ts\u0085x") << false;
        QTest::newRow("C1 control") << QString::fromUtf16(u"http://h/\u009b1.ts") << false;
        QTest::newRow("line separator") << QString::fromUtf16(u"http://h/1.ts\u2028x") << false;
        QTest::newRow("paragraph separator")
            << QString::fromUtf16(u"http://h/1.ts\u2029x") << false;
    }
    // An address is one line of the list's file: one with a line break in it
    // would put entries of the sender's choosing into the list.
    void controlCharactersAreRefused()
    {
        QFETCH(QString, location);
        QFETCH(bool, clean);
        QCOMPARE(OpenTarget::isClean(location), clean);
        // A first entry is added so the test can show that a refused add returns false and leaves
        // the list as it was, while an accepted one goes in front of it.
        OpenedAddresses opened;
        opened.add(QStringLiteral("http://h/first.ts"));
        QCOMPARE(opened.add(location), clean);
        const QStringList expected =
            clean ? QStringList{location, "http://h/first.ts"} : QStringList{"http://h/first.ts"};
        QCOMPARE(opened.locations(), expected);
        // Writing the list as a playlist and reading it back must give the same list.
        QCOMPARE(OpenedAddresses::fromPlaylist(opened.toPlaylist()).locations(), expected);
    }

    // A file written before such addresses were refused, or by hand: its broken
    // lines are left out.
    void aListFileWithControlCharactersKeepsTheRest()
    {
        // Of the four entries, b carries an escape and c a NUL, so both are dropped, and d's CRLF
        // ending reads as an ordinary line end; a and d remain.
        const char m3u[] = "#EXTM3U\n#EXTINF:-1,a\nhttp://h/a.ts\n#EXTINF:-1,b\n"
                           "http://h/b\x1b.ts\nhttp://h/c\x00.ts\nhttp://h/d.ts\r\n";
        // sizeof minus one keeps the bytes after the embedded NUL and drops only the terminator; a
        // QByteArray built from the pointer alone would stop at the NUL.
        QCOMPARE(OpenedAddresses::fromPlaylist(QByteArray(m3u, sizeof(m3u) - 1)).locations(),
                 (QStringList{"http://h/a.ts", "http://h/d.ts"}));
    }

    // Newest first, no duplicates, bounded, and the file reads back the same.
    void openedList()
    {
        OpenedAddresses opened;
        // This adds capacity()+5 distinct addresses, numbered from 0, so the oldest ones, 0 among
        // them, must have been pushed out.
        for (int i = 0; i < OpenedAddresses::capacity() + 5; ++i)
            opened.add(QStringLiteral("http://h/%1.ts").arg(i));
        // Adding 10 again must put it at the front only once, and the size must stay at
        // capacity().
        opened.add(QStringLiteral("http://h/10.ts"));
        QCOMPARE(opened.locations().size(), OpenedAddresses::capacity());
        QCOMPARE(opened.locations().first(), QStringLiteral("http://h/10.ts"));
        QCOMPARE(opened.locations().count(QStringLiteral("http://h/10.ts")), 1);
        QVERIFY(!opened.locations().contains(QStringLiteral("http://h/0.ts")));

        const QByteArray m3u = opened.toPlaylist();
        // Each entry is written as an #EXTINF line with duration -1 and a title made of the host
        // and the file name, followed by the address on its own line.
        QVERIFY(m3u.startsWith("#EXTM3U\n#EXTINF:-1,h 10.ts\nhttp://h/10.ts\n"));
        QCOMPARE(OpenedAddresses::fromPlaylist(m3u).locations(), opened.locations());
    }
};

QTEST_GUILESS_MAIN(TestListsOpen)
#include "tst_lists_open.moc"
