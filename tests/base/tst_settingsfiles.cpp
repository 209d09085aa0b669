/*
 * Checks how SettingsFiles reads and writes two files in a temporary home folder: settings.dat,
 * one record of five quoted, comma-separated fields, and themes.dat, a single space-padded
 * integer. Each test writes raw bytes with writeRaw, builds a ProgramFolder over the temporary
 * path and a SettingsFiles on it. It then compares the parsed result, or reads the written bytes
 * back with readRaw. Each *_data function feeds the test of the same name row by row through
 * QFETCH. The failure tests require a write that cannot finish to return false, keep the old file
 * intact and leave no other file in the folder.
 */
#include "base/quotedrecord.h"
#include "base/settingsfiles.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>

class TestSettingsFiles final : public QObject
{
    Q_OBJECT

private:
    // A failing QVERIFY here only returns from this helper, so the calling test goes on and its
    // later comparisons report the missing or wrong file.
    static void writeRaw(const TempHome& home, const QString& name, const QByteArray& bytes)
    {
        QFile f(home.file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as an empty QByteArray, so a missing file and an empty
    // one compare the same.
    static QByteArray readRaw(const TempHome& home, const QString& name)
    {
        QFile f(home.file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // Every expected list has five entries and pads absent fields with empty strings. Line breaks
    // between fields act as separators, so "1"CRLF"0"CR"1"LF"0","k" still yields 1,0,1,0,k. An
    // unclosed quote keeps the CR LF that follows it inside the field.
    void fields_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("quoted") << QByteArray("\"1\",\"1\",\"0\",\"0\",\"mavi\"\r\n")
                                << QStringList{"1", "1", "0", "0", "mavi"};
        QTest::newRow("unquoted by hand")
            << QByteArray("1,1,0,0,mavi\r\n") << QStringList{"1", "1", "0", "0", "mavi"};
        QTest::newRow("blanks around unquoted")
            << QByteArray(" 1 ,\t1,0 , 0,  mavi  \n") << QStringList{"1", "1", "0", "0", "mavi"};
        QTest::newRow("comma inside quotes") << QByteArray("\"1\",\"0\",\"1\",\"0\",\"a,b\"\r\n")
                                             << QStringList{"1", "0", "1", "0", "a,b"};
        QTest::newRow("junk after closing quote dropped")
            << QByteArray("\"1\"xyz,\"2\" ,\"3\"\r\n") << QStringList{"1", "2", "3", "", ""};
        QTest::newRow("short file")
            << QByteArray("\"1\",\"1\"\r\n") << QStringList{"1", "1", "", "", ""};
        QTest::newRow("fields on following lines")
            << QByteArray("\"1\"\r\n\"0\"\r\"1\"\n\"0\",\"k\"")
            << QStringList{"1", "0", "1", "0", "k"};
        QTest::newRow("empty file") << QByteArray() << QStringList{"", "", "", "", ""};
        QTest::newRow("unterminated quote runs to the end")
            << QByteArray("\"1\",\"abc\r\ndef") << QStringList{"1", "abc\r\ndef", "", "", ""};
        QTest::newRow("turkish utf-8")
            << QByteArray("\"1\",\"1\",\"0\",\"0\",\"Yeşil ağaç\"\r\n")
            << QStringList{"1", "1", "0", "0", QStringLiteral("Yeşil ağaç")};
    }
    // Each row is read twice, asking for 5 and then 2 fields. With 2 the list must be the first
    // two expected entries, so the count sets the length of the result.
    void fields()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        TempHome home;
        writeRaw(home, "settings.dat", bytes);
        ProgramFolder folder(home.path());
        // A fresh SettingsFiles is built for each read, so the second result cannot depend on
        // state left by the first.
        QCOMPARE(SettingsFiles(folder).readSettingsRecord(5), expected);
        QCOMPARE(SettingsFiles(folder).readSettingsRecord(2), expected.mid(0, 2));
    }

    // Without a settings.dat the reader still returns the requested number of fields, all empty.
    void missingFileGivesEmptyFields()
    {
        TempHome home;
        ProgramFolder folder(home.path());
        QCOMPARE(SettingsFiles(folder).readSettingsRecord(5), QStringList(5, QString()));
    }

    // The writer quotes every value, joins the values with commas and ends with CR LF. A value of
    // 2 and an empty skin come out as "2" and "" with no special case.
    void writerIsByteExact_data()
    {
        QTest::addColumn<QList<int>>("checks");
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("popups and sounds") << QList<int>{1, 1, 0, 0} << "mavi"
                                           << QByteArray("\"1\",\"1\",\"0\",\"0\",\"mavi\"\r\n");
        QTest::newRow("showPopups and publishNowPlaying")
            << QList<int>{1, 0, 1, 0} << "mavi"
            << QByteArray("\"1\",\"0\",\"1\",\"0\",\"mavi\"\r\n");
        QTest::newRow("grayed and empty skin")
            << QList<int>{2, 0, 0, 2} << "" << QByteArray("\"2\",\"0\",\"0\",\"2\",\"\"\r\n");
    }
    void writerIsByteExact()
    {
        QFETCH(QList<int>, checks);
        QFETCH(QString, skin);
        QFETCH(QByteArray, expected);
        TempHome home;
        ProgramFolder folder(home.path());
        QVERIFY(SettingsFiles(folder).writeSettingsRecord(checks[0], checks[1], checks[2],
                                                          checks[3], skin));
        const QByteArray written = readRaw(home, "settings.dat");
        QCOMPARE(written, expected);
    }

    // The comma in the skin name survives because the writer quotes the field and the reader does
    // not split inside quotes.
    void skinNameWithCommaRoundTrips()
    {
        TempHome home;
        ProgramFolder folder(home.path());
        SettingsFiles files(folder);
        QVERIFY(files.writeSettingsRecord(0, 1, 0, 1, "koyu, mavi"));
        QCOMPARE(files.readSettingsRecord(5), (QStringList{"0", "1", "0", "1", "koyu, mavi"}));
    }

    // The 5000-byte file is far longer than the new 22-byte record. An exact comparison therefore
    // shows that no tail of the old content remains. The listing shows that no temporary file is
    // left beside it.
    void rewriteReplacesWholeFileAndLeavesNoTemporary()
    {
        TempHome home;
        writeRaw(home, "settings.dat", QByteArray(5000, 'x'));
        ProgramFolder folder(home.path());
        QVERIFY(SettingsFiles(folder).writeSettingsRecord(1, 1, 1, 1, "a"));
        QCOMPARE(readRaw(home, "settings.dat"), QByteArray("\"1\",\"1\",\"1\",\"1\",\"a\"\r\n"));
        QCOMPARE(QDir(home.path()).entryList(QDir::Files), QStringList{"settings.dat"});
    }

    void failedWriteKeepsOldFile_data()
    {
        QTest::addColumn<bool>("fullDisk"); // else: the folder's place is taken by a file
        QTest::newRow("full disk") << true;
        QTest::newRow("folder is a file") << false;
    }
    void failedWriteKeepsOldFile()
    {
        // Failures that no user can bypass, not even the superuser the tests run
        // as: a file size limit that lets nothing be written (as a full disk
        // would), and a program folder below a regular file.
        QFETCH(bool, fullDisk);
        TempHome home;
        const QByteArray old = "\"1\",\"1\",\"0\",\"0\",\"mavi\"\r\n";
        writeRaw(home, "settings.dat", old);
        // In the second row the folder lies below settings.dat, a regular file, so it can never be
        // created. The old file stays in home either way.
        ProgramFolder folder(fullDisk ? home.path() : home.file("settings.dat") + "/sub");
        bool wrote = true;
        if (fullDisk) {
            // The current limits are saved so that they can be restored right after the one write.
            // Other tests and the test runner must not inherit the reduced limit.
            struct rlimit saved = {};
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
            // Writing past the limit raises SIGXFSZ, which would end the test.
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit tiny = saved;
            // The limit is 8 bytes, while the record "0","0","0","0","x" plus CR LF takes 21
            // bytes, so the write cannot complete.
            tiny.rlim_cur = 8;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
            wrote = SettingsFiles(folder).writeSettingsRecord(0, 0, 0, 0, "x");
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
        } else {
            wrote = SettingsFiles(folder).writeSettingsRecord(0, 0, 0, 0, "x");
        }
        QVERIFY(!wrote);
        // The old settings are untouched and no partial file is left behind.
        QCOMPARE(readRaw(home, "settings.dat"), old);
        // The read goes through a folder on home itself, because in the second row `folder` points
        // below the file.
        QCOMPARE(SettingsFiles(ProgramFolder(home.path())).readSettingsRecord(5),
                 (QStringList{"1", "1", "0", "0", "mavi"}));
        QCOMPARE(QDir(home.path()).entryList(QDir::Files), QStringList{"settings.dat"});
    }

    // Empty content, a bare CR LF and a missing file all give 0. The value 14 is returned as it
    // stands, so the reader does no range check. Text, fractions and binary bytes give an empty
    // optional.
    void themeIndex_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("expected"); // -1: no row selected
        QTest::newRow("fourth") << QByteArray(" 3 \r\n") << true << 3;
        QTest::newRow("last") << QByteArray(" 13 \r\n") << true << 13;
        QTest::newRow("only crlf") << QByteArray("\r\n") << true << 0;
        QTest::newRow("empty") << QByteArray() << true << 0;
        QTest::newRow("missing") << QByteArray() << false << 0;
        QTest::newRow("out of table") << QByteArray(" 14 \r\n") << true << 14;
        QTest::newRow("not a number") << QByteArray("abc\r\n") << true << -1;
        QTest::newRow("fraction") << QByteArray(" 2.5 \r\n") << true << -1;
        QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe\x01", 4) << true << -1;
    }
    void themeIndex()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        QFETCH(int, expected);
        TempHome home;
        if (exists)
            writeRaw(home, "themes.dat", bytes);
        ProgramFolder folder(home.path());
        // value_or(-1) turns an empty optional into the -1 used by the expected column.
        const std::optional<int> index = SettingsFiles(folder).readThemeIndex();
        QCOMPARE(index.value_or(-1), expected);
    }

    // The writer puts one space on each side of the number and ends with CR LF. The second write
    // replaces the first, and reading it back gives 13.
    void themeIndexWriterIsByteExact()
    {
        TempHome home;
        ProgramFolder folder(home.path());
        SettingsFiles files(folder);
        QVERIFY(files.writeThemeIndex(3));
        QCOMPARE(readRaw(home, "themes.dat"), QByteArray(" 3 \r\n"));
        QVERIFY(files.writeThemeIndex(13));
        QCOMPARE(readRaw(home, "themes.dat"), QByteArray(" 13 \r\n"));
        QCOMPARE(files.readThemeIndex().value_or(-1), 13);
    }

    // Control bytes pass into fields unchanged, and each invalid UTF-8 byte becomes U+FFFD.
    // Unterminated 10 MB lines, plain or quoted, become a single field.
    void readerSurvivesHostileBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        const QString tenMegA(10 * 1024 * 1024, QLatin1Char('a'));
        const QString tenMegB(10 * 1024 * 1024, QLatin1Char('b'));
        // The length 27 is given explicitly because the data holds NUL bytes, where the char*
        // constructor would stop. The "next" after CR LF is never read, since "tail" already fills
        // the fifth field.
        QTest::newRow("control bytes and invalid sequences")
            << QByteArray("\x00\x01x,\"\x00\x7f\"junk,\xff\xfe,,tail\r\nnext", 27)
            << QStringList{QString::fromUtf8("\x00\x01x", 3), QString::fromUtf8("\x00\x7f", 2),
                           QStringLiteral("\uFFFD\uFFFD"), QString(), QStringLiteral("tail")};
        QTest::newRow("10 MB line")
            << QByteArray(10 * 1024 * 1024, 'a') << QStringList{tenMegA, "", "", "", ""};
        QTest::newRow("10 MB quoted line")
            << ("\"" + QByteArray(10 * 1024 * 1024, 'b')) << QStringList{tenMegB, "", "", "", ""};
        // An empty quoted field; the rest of the line is junk after its quote.
        QTest::newRow("only quotes") << QByteArray(1000, '"') << QStringList{"", "", "", "", ""};
        // A thousand commas give five empty fields, and the separators beyond the fifth are
        // ignored.
        QTest::newRow("only commas") << QByteArray(1000, ',') << QStringList{"", "", "", "", ""};
        QTest::newRow("invalid utf-8")
            << QByteArray("\"\xc3\x28\",\"\xff\"\r\n")
            << QStringList{QStringLiteral("\uFFFD("), QStringLiteral("\uFFFD"), "", "", ""};
    }
    void readerSurvivesHostileBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        TempHome home;
        writeRaw(home, "settings.dat", bytes);
        ProgramFolder folder(home.path());
        const QStringList fields = SettingsFiles(folder).readSettingsRecord(5);
        // The sizes are checked first, so the loop's indexing of `fields` stays in range.
        QCOMPARE(fields.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            // Compared field by field: a 10 MB mismatch would flood the log.
            QVERIFY2(fields[i] == expected[i],
                     qPrintable(QStringLiteral("field %1: %2 characters, \"%3\"")
                                    .arg(i + 1)
                                    .arg(fields[i].size())
                                    .arg(fields[i].left(20))));
        }
    }

    // format quotes every field, including empty ones, joins the fields with commas and appends CR
    // LF.
    void formatJoinsQuotedFields()
    {
        QCOMPARE(QuotedRecord::format({"a", "", "ç"}), QString("\"a\",\"\",\"ç\"\r\n"));
    }
};

// The test uses QCoreApplication only, so it needs no display.
QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
