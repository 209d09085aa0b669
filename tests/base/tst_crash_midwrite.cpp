// What a crash in the middle of a write leaves behind. A child process (this same
// program, started with --write-loop) writes "settings.dat", "themes.dat" and, through
// the announcement poller, "news.dat" and "newsarchive.dat" in an endless loop with
// the program's own writers; the test kills it with SIGKILL at random moments and
// checks after every kill that each file reads back as its old or its new content
// and that the archive lost no record but the one being written.
#include "base/announcementfiles.h"
#include "base/programfolder.h"
#include "base/programstate.h"
#include "base/quotedrecord.h"
#include "base/settingsfiles.h"
#include "news/announcementpoller.h"
#include "options/optionsdialogcontroller.h"
#include "support/fakeannouncements.h"
#include "support/fakebrowserpane.h"
#include "support/fakepanetimer.h"
#include "support/fakes.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <cstdio>

namespace {
const QDateTime kStampTime(QDate(2026, 3, 15), QTime(16, 56, 55));
constexpr int kKills = 500;

// Every iteration writes texts of another length, so that writes of many sizes
// (some of them across a page of the file) are under way when the kill comes.
QString skinFor(qint64 i)
{
    return QStringLiteral("mavi, koyu %1 ").arg(i) + QString(int(i % 97), QChar(u'ş'));
}
QString itemFor(qint64 i)
{
    QString text = QStringLiteral("Duyuru %1:").arg(i);
    const int repeats = int((i * 37) % 311);
    for (int r = 0; r < repeats; ++r)
        text += QStringLiteral(" Yeni yayın akışı ğüşiöç");
    return text;
}
QByteArray settingsBytes(qint64 i)
{
    return QuotedRecord::format({QString::number(i % 3), QString::number((i + 1) % 3),
                                 QString::number((i + 2) % 3), QString::number(i % 2), skinFor(i)})
        .toUtf8();
}
QByteArray themesBytes(qint64 i)
{
    return " " + QByteArray::number(i) + " \r\n";
}
QByteArray newsBytes(qint64 i)
{
    return QuotedRecord::format({itemFor(i)}).toUtf8();
}
QString archiveText(qint64 i)
{
    return AnnouncementPoller::archiveStamp(kStampTime, QLatin1Char('.')) + itemFor(i);
}
QByteArray archiveBytes(qint64 i)
{
    return QuotedRecord::format({archiveText(i)}).toUtf8();
}

// The child: writes iteration after iteration until it is killed.
int writeLoop(const QString& dir, qint64 first)
{
    ProgramFolder folder(dir);
    SettingsFiles files(folder);
    ProgramState state;
    FakeBrowserPane pane;
    FakeAnnouncementIcon icon;
    FakeAnnouncementPopups popups;
    FakePaneTimers timers;
    AnnouncementPoller poller(
        state, folder, pane, icon, popups, timers.factory(), [] { return kStampTime; },
        QLatin1Char('.'));
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (qint64 i = first;; ++i) {
        files.writeSettingsRecord(int(i % 3), int((i + 1) % 3), int((i + 2) % 3), int(i % 2),
                                  skinFor(i));
        files.writeThemeIndex(int(i));
        // A page of one new announcement: news.dat is replaced, the archive grows.
        poller.examineBody(itemFor(i) + QStringLiteral("<BR>"));
        popups.calls.clear();
    }
}

// Which iteration wrote `bytes`: `old` when it is the content before this run, else
// the iteration from `first` on whose exact output it is; -2 when it is neither.
template <typename Expected>
qint64 iterationOf(const std::optional<QByteArray>& bytes, const std::optional<QByteArray>& old,
                   qint64 oldIteration, qint64 first, qint64 last, Expected expected)
{
    if (bytes == old)
        return oldIteration;
    if (!bytes)
        return -2;
    for (qint64 i = first; i <= last; ++i) {
        if (*bytes == expected(i))
            return i;
    }
    return -2;
}
} // namespace

class TestCrashMidWrite final : public QObject
{
    Q_OBJECT

private slots:
    // The archive only grows: whatever the file ends with, a whole record without
    // its line end or part of one that a crash cut short, stays byte for byte; the
    // new record starts a line of its own, and the history shows every whole record.
    void appendKeepsWhatTheFileHeld_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::addColumn<QByteArray>("lineEnd"); // written between the old end and the record
        QTest::addColumn<QStringList>("history");

        const QByteArray one = "\"01.03.2026-10:00:00 Bir\"";
        const QByteArray two = "\"02.03.2026-10:00:00 İki\"";
        const QString oneLine = QStringLiteral("01.03.2026-10:00:00 \tBir");
        const QString twoLine = QStringLiteral("02.03.2026-10:00:00 \tİki");
        const QString newLine = QStringLiteral("15.03.2026-16:56:55 \tYeni");
        using Bytes = std::optional<QByteArray>;
        QTest::newRow("no file") << Bytes() << QByteArray() << QStringList{newLine};
        QTest::newRow("empty") << Bytes("") << QByteArray() << QStringList{newLine};
        QTest::newRow("ends with CR LF")
            << Bytes(one + "\r\n") << QByteArray() << QStringList{oneLine, newLine};
        QTest::newRow("ends with LF")
            << Bytes(one + "\n") << QByteArray() << QStringList{oneLine, newLine};
        QTest::newRow("whole last record without CR LF")
            << Bytes(one + "\r\n" + two) << QByteArray("\r\n")
            << QStringList{oneLine, twoLine, newLine};
        QTest::newRow("only record without CR LF")
            << Bytes(one) << QByteArray("\r\n") << QStringList{oneLine, newLine};
        QTest::newRow("cut between CR and LF")
            << Bytes(one + "\r") << QByteArray("\n") << QStringList{oneLine, newLine};
        QTest::newRow("cut record")
            << Bytes(one + "\r\n\"02.03.2026-10:00:00 Ya") << QByteArray("\r\n")
            << QStringList{oneLine, "02.03.2026-10:00:00 \tYa", newLine};
        QTest::newRow("cut inside the stamp")
            << Bytes(one + "\r\n\"02.03.20") << QByteArray("\r\n") << QStringList{oneLine, newLine};
        QTest::newRow("cut only record") << Bytes("\"02.03.2026-10:00:00 Ya") << QByteArray("\r\n")
                                         << QStringList{"02.03.2026-10:00:00 \tYa", newLine};
        QTest::newRow("cut far from the last line end")
            << Bytes(one + "\r\n\"02.03.2026-10:00:00 " + QByteArray(10000, 'x'))
            << QByteArray("\r\n")
            << QStringList{oneLine, "02.03.2026-10:00:00 \t" + QString(10000, u'x'), newLine};
    }
    void appendKeepsWhatTheFileHeld()
    {
        QFETCH(std::optional<QByteArray>, before);
        QFETCH(QByteArray, lineEnd);
        QFETCH(QStringList, history);
        TempHome home;
        const QString path = home.file(QStringLiteral("newsarchive.dat"));
        if (before) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(*before), before->size());
        }
        const QByteArray record = "\"15.03.2026-16:56:55 Yeni\"\r\n";
        QVERIFY(appendRecord(path, record));
        const QByteArray after = readWholeFile(path).value_or("<missing>");
        QCOMPARE(after, before.value_or(QByteArray()) + lineEnd + record);
        QCOMPARE(OptionsDialogController::historyLinesFrom(QString::fromUtf8(after)), history);
    }

    void killedWriterLeavesOldOrNewContent()
    {
        TempHome home;
        const ProgramFolder folder(home.path());
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("random seed %u", seed);
        QRandomGenerator random(seed);

        // The records the archive must hold, in file order.
        QStringList archived;
        QStringList torn;
        qint64 next = 0;
        qint64 tornRecords = 0;
        qint64 iterationsSeen = 0;
        std::optional<QByteArray> oldSettings, oldThemes, oldNews, oldArchive;
        // The iteration whose content each file held before this run.
        qint64 oldS = -1, oldT = -1, oldN = -1;

        for (int kill = 0; kill < kKills; ++kill) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--write-loop"), home.path(), QString::number(next)});
            QVERIFY2(child.waitForReadyRead(20000), "the writer did not start");
            // Up to 20 ms of writing: from none at all to a few dozen iterations.
            QThread::usleep(random.bounded(20000));
            child.kill();
            QVERIFY(child.waitForFinished(20000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            // Generous upper bound on what this child can have reached.
            const qint64 last = next + 100000;
            const auto settings = readWholeFile(folder.filePath(SettingsFiles::settingsFileName()));
            const auto themes = readWholeFile(folder.filePath(SettingsFiles::themesFileName()));
            const auto news = readWholeFile(folder.filePath(AnnouncementFiles::newsFileName()));
            const auto archive =
                readWholeFile(folder.filePath(AnnouncementFiles::archiveFileName()));

            const qint64 s = iterationOf(settings, oldSettings, oldS, next, last, settingsBytes);
            QVERIFY2(s != -2, qPrintable(QStringLiteral("settings.dat after kill %1: %2")
                                             .arg(kill)
                                             .arg(QString::fromUtf8(settings.value_or("")))));
            const qint64 t = iterationOf(themes, oldThemes, oldT, next, last, themesBytes);
            QVERIFY2(t != -2, qPrintable(QStringLiteral("themes.dat after kill %1").arg(kill)));
            const qint64 n = iterationOf(news, oldNews, oldN, next, last, newsBytes);
            QVERIFY2(n != -2, qPrintable(QStringLiteral("news.dat after kill %1").arg(kill)));
            // Written in this order, one file at a time: within this run the later
            // files trail the first by one iteration at most.
            const QString order =
                QStringLiteral("kill %1: settings %2, themes %3, news %4, from %5")
                    .arg(kill)
                    .arg(s)
                    .arg(t)
                    .arg(n)
                    .arg(next);
            QVERIFY2(s >= t && t >= n, qPrintable(order));
            QVERIFY2(t < next || s <= t + 1, qPrintable(order));
            QVERIFY2(n < next || s <= n + 1, qPrintable(order));

            // The program's readers see the same.
            if (s >= 0) {
                const QStringList fields = SettingsFiles(folder).readSettingsRecord(5);
                QCOMPARE(fields.value(4), skinFor(s));
            }
            QCOMPARE(SettingsFiles(folder).readThemeIndex().value_or(-1), t < 0 ? 0 : int(t));
            QCOMPARE(AnnouncementPoller::storedAnnouncement(folder),
                     n < 0 ? QString() : itemFor(n));

            // The archive: what was there before stays byte for byte; after it come
            // the whole records of this run, then at most part of the one being written.
            // An append after such a part first ends its line (and may itself be cut
            // inside that line end).
            const QByteArray before = oldArchive.value_or(QByteArray());
            const QByteArray now = archive.value_or(QByteArray());
            QVERIFY2(
                now.startsWith(before),
                qPrintable(QStringLiteral("archive changed before its end at kill %1").arg(kill)));
            qsizetype at = before.size();
            if (now.size() > at && !before.isEmpty() && !before.endsWith('\n')) {
                const QByteArray lineEnd = before.endsWith('\r') ? "\n" : "\r\n";
                const QByteArray written = now.mid(at, lineEnd.size());
                QVERIFY2(
                    lineEnd.startsWith(written),
                    qPrintable(
                        QStringLiteral("no line end after a cut record at kill %1").arg(kill)));
                at += written.size();
            }
            qint64 i = next;
            for (; i <= n; ++i) {
                const QByteArray record = archiveBytes(i);
                if (now.mid(at, record.size()) != record)
                    break;
                archived << archiveText(i);
                at += record.size();
            }
            // Only the record of the last news.dat may be missing.
            QVERIFY2(i >= n,
                     qPrintable(QStringLiteral("archive lost record %1 of %2..%3 at kill %4")
                                    .arg(i)
                                    .arg(next)
                                    .arg(n)
                                    .arg(kill)));
            if (at < now.size()) {
                ++tornRecords;
                torn << archiveText(i);
                QVERIFY2(archiveBytes(i).startsWith(now.mid(at)),
                         qPrintable(QStringLiteral("archive ends in something never written at "
                                                   "kill %1")
                                        .arg(kill)));
            }

            // The history list shows every whole record, whatever the kills left; a
            // torn record may show in part.
            QStringList texts;
            for (const QString& line :
                 OptionsDialogController::historyLinesFrom(QString::fromUtf8(now)))
                texts << line.left(20) + line.mid(21);
            for (const QString& text : std::as_const(archived))
                QVERIFY2(texts.removeOne(text),
                         qPrintable(QStringLiteral("history misses \"%1\" after kill %2 "
                                                   "(%3 torn records so far)")
                                        .arg(text.left(40))
                                        .arg(kill)
                                        .arg(tornRecords)));
            for (QString text : std::as_const(texts)) {
                // A cut inside a two-byte letter (ı, ş, ğ) reads back as a
                // replacement character at the end of the part.
                while (text.endsWith(QChar::ReplacementCharacter))
                    text.chop(1);
                QVERIFY2(std::any_of(torn.begin(), torn.end(),
                                     [&](const QString& t) { return t.startsWith(text); }),
                         qPrintable(QStringLiteral("history shows \"%1\" after kill %2")
                                        .arg(text.left(40))
                                        .arg(kill)));
            }

            iterationsSeen += s - oldS;
            oldSettings = settings;
            oldThemes = themes;
            oldNews = news;
            oldArchive = archive;
            oldS = s;
            oldT = t;
            oldN = n;
            next = s + 1;
        }

        const QStringList leftovers =
            QDir(home.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        qInfo("%d kills, %lld iterations completed in all, %lld torn archive records, %lld "
              "files in the folder afterwards",
              kKills, iterationsSeen, tornRecords, qint64(leftovers.size()));
    }
};

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--write-loop") == 0) {
        QCoreApplication app(argc, argv);
        return writeLoop(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());
    }
    QCoreApplication app(argc, argv);
    TestCrashMidWrite test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash_midwrite.moc"
