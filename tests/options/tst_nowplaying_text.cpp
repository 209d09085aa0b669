#include "base/programstate.h"
#include "options/messengerintegration.h"
#include "options/nowplayingtext.h"
#include "options/publishnowplaying.h"
#include "support/fakemessenger.h"
#include "support/fakes.h"

#include <QtTest>

Q_DECLARE_METATYPE(NowPlayingRecord)

namespace {

// UTF-16LE by hand, one code unit at a time, independent of the encoder.
QByteArray utf16le(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

const QString kStartingCaption =
    QStringLiteral("Lütfen, menülerden izlemek istediğiniz içeriği seçiniz");

} // namespace

class TestNowPlayingText final : public QObject
{
    Q_OBJECT

private slots:
    void clearingTextIsThirtyUnits()
    {
        const QString text = NowPlayingText::build(QStringLiteral("Zavrek "), {}, {}, {}, {}, 0);
        const QString expected =
            QStringLiteral("\\0Music\\00\\0\\0Zavrek \\0\\0\\0\\0") + QChar(u'\0');
        QCOMPARE(text, expected);
        QCOMPARE(text.size(), 30);

        const NowPlayingRecord r = NowPlayingText::record(text);
        QCOMPARE(r.id, 1351u);
        QCOMPARE(r.byteCount, 60u);
        QCOMPARE(r.data.size(), 60);
        // Plain ASCII: each character then a zero byte, the NUL as two zero bytes.
        QCOMPARE(r.data.left(6), QByteArray("\\\0"
                                            "0\0"
                                            "M\0",
                                            6));
        QCOMPARE(r.data.right(4), QByteArray("0\0\0\0", 4));
    }

    void publishingText_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("turkish letters")
            << QStringLiteral("TRT Haber – Canlı Yayın: Şişli, Ağrı, İğdır");
        QTest::newRow("starting caption") << kStartingCaption;
        QTest::newRow("empty caption") << QString();
        QTest::newRow("backslash zero inside") << QStringLiteral("Kanal \\0 Beş");
    }
    void publishingText()
    {
        QFETCH(QString, caption);
        const QString text = NowPlayingText::build(QStringLiteral("Zavrek "), caption, {}, {},
                                                   QStringLiteral("{0} - {1}"), kNowPlayingEnable);
        const QString expected = QStringLiteral("\\0Music\\01\\0{0} - {1}\\0Zavrek \\0") + caption +
                                 QStringLiteral("\\0\\0\\0") + QChar(u'\0');
        QCOMPARE(text, expected);

        const NowPlayingRecord r = NowPlayingText::record(text);
        QCOMPARE(r.id, 1351u);
        QCOMPARE(qsizetype(r.byteCount), 2 * expected.size());
        QCOMPARE(r.data, utf16le(expected));
    }

    void turkishLettersAreLittleEndian()
    {
        // İ is U+0130, ş is U+015F: low byte first.
        const NowPlayingRecord r = NowPlayingText::record(QStringLiteral("İş"));
        QCOMPARE(r.data, QByteArray("\x30\x01\x5f\x01", 4));
        QCOMPARE(r.byteCount, 4u);
    }

    void enableFlagIsMagnitude_data()
    {
        QTest::addColumn<int>("enable");
        QTest::addColumn<QString>("digits");
        QTest::newRow("true") << -1 << "1";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("false") << 0 << "0";
        QTest::newRow("most negative") << -32768 << "32768";
    }
    void enableFlagIsMagnitude()
    {
        QFETCH(int, enable);
        QFETCH(QString, digits);
        const QString text = NowPlayingText::build(QStringLiteral("a"), {}, {}, {}, {},
                                                   static_cast<std::int16_t>(enable));
        QVERIFY(text.startsWith(QStringLiteral("\\0Music\\0") + digits + QStringLiteral("\\0")));
    }

    // Each value must land in its own place of the text.
    void eachValueLandsInItsPlace()
    {
        FakeMessengerWindows windows;
        windows.handles = {7};
        publishNowPlaying(windows, {.first = QStringLiteral("FIRST"),
                                    .second = QStringLiteral("SECOND"),
                                    .third = QStringLiteral("THIRD"),
                                    .fourth = QStringLiteral("FOURTH"),
                                    .format = QStringLiteral("FMT"),
                                    .enable = kNowPlayingEnable});
        QCOMPARE(windows.sent.size(), 1);
        const QString expected =
            QStringLiteral("\\0Music\\01\\0FMT\\0FIRST\\0SECOND\\0THIRD\\0FOURTH\\0") +
            QChar(u'\0');
        QCOMPARE(windows.sent[0].record.data, utf16le(expected));

        const auto fields = NowPlayingText::parse(windows.sent[0].record);
        QVERIFY(fields);
        QCOMPARE(fields->first, QStringLiteral("FIRST"));
        QCOMPARE(fields->second, QStringLiteral("SECOND"));
        QCOMPARE(fields->third, QStringLiteral("THIRD"));
        QCOMPARE(fields->fourth, QStringLiteral("FOURTH"));
        QCOMPARE(fields->format, QStringLiteral("FMT"));
        QVERIFY(fields->isPublishing());
    }

    void parseKeepsBackslashZeroInCaption()
    {
        const QString caption = QStringLiteral("A\\0B\\0C");
        const auto fields = NowPlayingText::parse(NowPlayingText::record(NowPlayingText::build(
            QStringLiteral("Zavrek "), caption, {}, {}, QStringLiteral("{0} - {1}"), -1)));
        QVERIFY(fields);
        QCOMPARE(fields->second, caption);
        QCOMPARE(fields->first, QStringLiteral("Zavrek "));
        QCOMPARE(fields->third, QString());
    }

    void parseRejectsDamagedRecords_data()
    {
        QTest::addColumn<NowPlayingRecord>("record");
        const NowPlayingRecord good = NowPlayingText::record(
            NowPlayingText::build(QStringLiteral("Zavrek "), {}, {}, {}, {}, 0));
        NowPlayingRecord r = good;
        r.id = 1350;
        QTest::newRow("wrong id") << r;
        r = good;
        r.byteCount = 58;
        QTest::newRow("length disagrees") << r;
        r = good;
        r.data.chop(1);
        r.byteCount = r.data.size();
        QTest::newRow("odd byte count") << r;
        r = good;
        r.data.chop(2);
        r.byteCount = r.data.size();
        QTest::newRow("no terminator") << r;
        QTest::newRow("too few pieces")
            << NowPlayingText::record(QStringLiteral("\\0Music\\01\\0x\\0") + QChar(u'\0'));
        QTest::newRow("empty") << NowPlayingRecord{1351, 0, {}};
    }
    void parseRejectsDamagedRecords()
    {
        QFETCH(NowPlayingRecord, record);
        QVERIFY(!NowPlayingText::parse(record));
    }
};

QTEST_GUILESS_MAIN(TestNowPlayingText)
#include "tst_nowplaying_text.moc"
