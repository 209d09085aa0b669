// Starts the real program on a program folder that a user, an older version or a
// broken disk left in a bad state. The program comes up (or, when the folder cannot
// be used at all, says why in one message box and exits with an error), never
// crashes, and leaves the user's files as they were.
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
enum class Expect
{
    Runs,
    RefusesWithMessage,
};

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Every file below `root` with its bytes and permissions, to show nothing changed.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QByteArray entry = QByteArray::number(int(info.permissions()), 16) + ' ';
        if (info.isFile()) {
            QFile f(path);
            entry += f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        } else {
            entry += "<dir>";
        }
        files.insert(QDir(root).relativeFilePath(path), entry);
    }
    return files;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
} // namespace

class TestBadFilesE2e final : public QObject
{
    Q_OBJECT

private:
    // The program's top-level windows titled as it titles them, shown on screen.
    static QStringList programWindows()
    {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QStringLiteral("^Zavrek Media Center$")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is missing (scripts/install-packages.sh test installs it)");
    }

    void startsOnBadFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expect");
        QTest::newRow("binary settings.dat") << "binary" << int(Expect::Runs);
        QTest::newRow("50 MB settings.dat") << "huge" << int(Expect::Runs);
        QTest::newRow("folder as settings.dat") << "folder" << int(Expect::Runs);
        QTest::newRow("unreadable settings.dat") << "unreadable" << int(Expect::Runs);
        QTest::newRow("themes.dat of 99") << "theme99" << int(Expect::Runs);
        QTest::newRow("skin missing pictures") << "skin" << int(Expect::Runs);
        QTest::newRow("unreadable program folder")
            << "unreadable-home" << int(Expect::RefusesWithMessage);
        QTest::newRow("file as program folder") << "file-home" << int(Expect::RefusesWithMessage);
    }

    void startsOnBadFiles()
    {
        QFETCH(QString, kind);
        QFETCH(int, expect);

        LoopbackHttpServer server;
        QVERIFY(server.listen());
        QTemporaryDir scratch;
        const QString home = scratch.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        const QString settings = home + QStringLiteral("/settings.dat");

        if (kind == QLatin1String("binary")) {
            QByteArray bytes;
            for (int i = 0; i < 4096; ++i)
                bytes += char((i * 2654435761u) >> 24);
            bytes[7] = '\0';
            put(settings, bytes);
        } else if (kind == QLatin1String("huge")) {
            // An opening quote that never closes, then 50 MB of lines.
            QByteArray line(1023, 'a');
            line += '\n';
            put(settings, "\"" + line.repeated(50 * 1024));
        } else if (kind == QLatin1String("folder")) {
            put(settings + QStringLiteral("/kept.txt"), "the user's own file");
        } else if (kind == QLatin1String("unreadable")) {
            put(settings, "\"1\",\"1\",\"1\",\"1\",\"mavi\"\r\n");
            QVERIFY(QFile::setPermissions(settings, {}));
        } else if (kind == QLatin1String("theme99")) {
            put(home + QStringLiteral("/themes.dat"), "99");
        } else if (kind == QLatin1String("skin")) {
            put(settings, "\"0\",\"0\",\"0\",\"0\",\"eksik\"\r\n");
            // Only the close button's picture: no background to shape the window by.
            QDir().mkpath(home + QStringLiteral("/skin/eksik"));
            QVERIFY(QFile::copy(QStringLiteral(ZAVREK_SOURCE_DIR "/data/skin/mavi/close.gif"),
                                home + QStringLiteral("/skin/eksik/close.gif")));
            put(home + QStringLiteral("/skin/eksik/back.gif"), "not a picture");
        } else if (kind == QLatin1String("unreadable-home")) {
            put(settings, "\"1\",\"1\",\"1\",\"1\",\"mavi\"\r\n");
            QVERIFY(QFile::setPermissions(home, {}));
        } else if (kind == QLatin1String("file-home")) {
            QDir(home).removeRecursively();
            put(home, "a file where the program folder should be");
        }
        const auto before = snapshot(scratch.path());

        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray output;
        connect(&program, &QProcess::readyRead, this, [&] { output += program.readAll(); });
        QStringList args = {QStringLiteral("--home"), home, QStringLiteral("--content-server"),
                            server.baseUrl()};
        QString binary = QStringLiteral(ZAVREK_BIN);
        if (geteuid() == 0) {
            // Root reads and writes whatever it likes; without these two capabilities
            // the permission bits apply to it as to any user.
            args.prepend(binary);
            args.prepend(QStringLiteral("--"));
            args.prepend(QStringLiteral("-dac_override,-dac_read_search"));
            args.prepend(QStringLiteral("--inh-caps"));
            args.prepend(QStringLiteral("-dac_override,-dac_read_search"));
            args.prepend(QStringLiteral("--bounding-set"));
            binary = QStringLiteral("setpriv");
        }
        program.start(binary, args);
        QVERIFY2(program.waitForStarted(), "the program did not start");

        if (Expect(expect) == Expect::Runs) {
            const bool shown = waitFor([&] { return !programWindows().isEmpty(); }, 60000);
            QVERIFY2(shown, output.constData());
            // Some seconds of life: the first pages load, the theme is applied.
            QTest::qWait(4000);
            QVERIFY2(program.state() == QProcess::Running, output.constData());
            program.kill();
            program.waitForFinished(10000);
        } else {
            const bool boxShown = waitFor([&] { return !programWindows().isEmpty(); }, 60000);
            QVERIFY2(boxShown, output.constData());
            QCOMPARE(programWindows().size(), 1);
            QVERIFY2(output.contains("program folder"), output.constData());
            const QString box = programWindows().constFirst();
            run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                            box, QStringLiteral("key"), QStringLiteral("Return")});
            QVERIFY2(program.waitForFinished(20000), output.constData());
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QVERIFY(program.exitCode() != 0);
        }

        // The user's files are as they were; the program may only have added its own.
        const auto after = snapshot(scratch.path());
        for (auto it = before.begin(); it != before.end(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1 changed").arg(it.key())));
        // So that the scratch folder can be removed.
        if (QFileInfo(home).isDir())
            QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner);
    }
};

QTEST_MAIN(TestBadFilesE2e)
#include "tst_badfiles_e2e.moc"
