#include "base/quotedrecord.h"
#include "base/settingsfiles.h"
#include "support/fakes.h"

#include <QFile>
#include <QtTest>

class TestSettingsFiles final : public QObject
{
    Q_OBJECT

private:
    static void writeRaw(const TempHome& home, const QString& name, const QByteArray& bytes)
    {
        QFile f(home.file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readRaw(const TempHome& home, const QString& name)
    {
        QFile f(home.file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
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
    void fields()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        TempHome home;
        writeRaw(home, "settings.dat", bytes);
        ProgramFolder folder(home.path());
        QCOMPARE(SettingsFiles(folder).readSettingsRecord(5), expected);
        QCOMPARE(SettingsFiles(folder).readSettingsRecord(2), expected.mid(0, 2));
    }

    void missingFileGivesEmptyFields()
    {
        TempHome home;
        ProgramFolder folder(home.path());
        QCOMPARE(SettingsFiles(folder).readSettingsRecord(5), QStringList(5, QString()));
    }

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

    void skinNameWithCommaRoundTrips()
    {
        TempHome home;
        ProgramFolder folder(home.path());
        SettingsFiles files(folder);
        QVERIFY(files.writeSettingsRecord(0, 1, 0, 1, "koyu, mavi"));
        QCOMPARE(files.readSettingsRecord(5), (QStringList{"0", "1", "0", "1", "koyu, mavi"}));
    }

    void rewriteReplacesWholeFileAndLeavesNoTemporary()
    {
        TempHome home;
        writeRaw(home, "settings.dat", QByteArray(5000, 'x'));
        ProgramFolder folder(home.path());
        QVERIFY(SettingsFiles(folder).writeSettingsRecord(1, 1, 1, 1, "a"));
        QCOMPARE(readRaw(home, "settings.dat"), QByteArray("\"1\",\"1\",\"1\",\"1\",\"a\"\r\n"));
        QCOMPARE(QDir(home.path()).entryList(QDir::Files), QStringList{"settings.dat"});
    }

    void failedWriteKeepsOldFile()
    {
        TempHome home;
        writeRaw(home, "settings.dat", "\"1\",\"1\",\"0\",\"0\",\"mavi\"\r\n");
        QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        ProgramFolder folder(home.path());
        const bool wrote = SettingsFiles(folder).writeSettingsRecord(0, 0, 0, 0, "x");
        QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
        if (wrote)
            QSKIP("running as a user that ignores folder permissions");
        QCOMPARE(SettingsFiles(folder).readSettingsRecord(5),
                 (QStringList{"1", "1", "0", "0", "mavi"}));
    }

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
        const std::optional<int> index = SettingsFiles(folder).readThemeIndex();
        QCOMPARE(index.value_or(-1), expected);
    }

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

    void readerSurvivesHostileBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray junk;
        for (int i = 0; i < 70000; ++i)
            junk.append(char((i * 7919) & 0xff));
        QTest::newRow("binary junk") << junk;
        QTest::newRow("10 MB line") << QByteArray(10 * 1024 * 1024, 'a');
        QTest::newRow("10 MB quoted line") << ("\"" + QByteArray(10 * 1024 * 1024, 'b'));
        QTest::newRow("only quotes") << QByteArray(1000, '"');
        QTest::newRow("only commas") << QByteArray(1000, ',');
        QTest::newRow("invalid utf-8") << QByteArray("\"\xc3\x28\",\"\xff\"\r\n");
    }
    void readerSurvivesHostileBytes()
    {
        QFETCH(QByteArray, bytes);
        TempHome home;
        writeRaw(home, "settings.dat", bytes);
        ProgramFolder folder(home.path());
        const QStringList fields = SettingsFiles(folder).readSettingsRecord(5);
        QCOMPARE(fields.size(), 5);
    }

    void formatJoinsQuotedFields()
    {
        QCOMPARE(QuotedRecord::format({"a", "", "ç"}), QString("\"a\",\"\",\"ç\"\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
