/*
 * Tests ResumeChannel: how configuration text turns the resume-last-channel setting on or off, how
 * remember() and saved() keep only channel entries in a file, and which file contents read back as
 * a saved channel. A second ResumeChannel made on the same path reads what the first one wrote.
 * Each test uses its own QTemporaryDir, so the file starts out absent.
 */
#include "base/programfolder.h"
#include "playback/resumechannel.h"

#include <QTemporaryDir>
#include <QtTest>

class TestResumeChannel final : public QObject
{
    Q_OBJECT

private slots:
    void setting_data()
    {
        // A missing file or a missing key leaves the setting on. The values 0, no, false and OFF
        // turn it off; the upper-case row shows that case is ignored.
        QTest::addColumn<QString>("conf");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no file") << "" << true;
        QTest::newRow("not named") << "content-server=http://a.example\n" << true;
        QTest::newRow("on") << "resume-last-channel=1\n" << true;
        QTest::newRow("off 0") << "resume-last-channel=0\n" << false;
        QTest::newRow("off no") << "resume-last-channel=no\n" << false;
        QTest::newRow("off upper") << "resume-last-channel=OFF\n" << false;
        QTest::newRow("off false") << "resume-last-channel=false\n" << false;
    }
    void setting()
    {
        QFETCH(QString, conf);
        QFETCH(bool, enabled);
        QCOMPARE(ResumeChannel::enabledByConf(conf), enabled);
    }

    // Only channels are kept: a category click or the empty selection at exit
    // leaves the channel watched last.
    void keepsTheLastChannel()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("last-channel"));
        ResumeChannel resume(file, true);
        QCOMPARE(resume.saved(), QString());
        // The trailing space in the title survives, so the saved value is not trimmed.
        resume.remember(QStringLiteral("id=trt1*son#baslik=TRT 1 "));
        resume.remember(QStringLiteral("Radyo"));
        resume.remember(QString());
        QCOMPARE(ResumeChannel(file, true).saved(), QStringLiteral("id=trt1*son#baslik=TRT 1 "));
        // A disabled channel reports nothing saved, even though the file holds a channel.
        QCOMPARE(ResumeChannel(file, false).saved(), QString());
        // Kept while off: turned on again, it resumes the channel watched last.
        ResumeChannel off(file, false);
        off.remember(QStringLiteral("id=b*son"));
        QCOMPARE(ResumeChannel(file, true).saved(), QStringLiteral("id=b*son"));
    }

    void fileFromElsewhere_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("saved");
        QTest::newRow("written by us") << QByteArray("id=a*son\n") << "id=a*son";
        QTest::newRow("no newline") << QByteArray("id=a*son") << "id=a*son";
        // Only a single well-formed channel line reads back. Two lines, an empty id, a 100000-byte
        // tail or non-text bytes all give an empty result.
        QTest::newRow("two lines") << QByteArray("id=a*son\nid=b*son\n") << "";
        QTest::newRow("not a channel") << QByteArray("Radyo\n") << "";
        QTest::newRow("no id") << QByteArray("id=*son\n") << "";
        QTest::newRow("huge") << QByteArray("id=a*son") + QByteArray(100000, 'x') << "";
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00id", 5) << "";
    }
    void fileFromElsewhere()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, saved);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("last-channel"));
        // The file is written directly, not through remember(), so its content arrives as if from
        // elsewhere. QVERIFY stops the row if the write fails.
        QVERIFY(writeFileAtomically(file, content));
        QCOMPARE(ResumeChannel(file, true).saved(), saved);
    }
};

QTEST_GUILESS_MAIN(TestResumeChannel)
#include "tst_resume_channel.moc"
