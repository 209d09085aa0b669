// The platform pieces of the lists: the desktop's secret store as a session without
// one meets it, drops on a window, and telling lists from streams behind addresses.
#include "lists/ui/dropcatcher.h"
#include "lists/ui/keychainsecretstore.h"
#include "lists/ui/locationprobe.h"
#include "support/loopbackhttpserver.h"
#include "support/waitfor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(OpenTarget::Kind)

class TestListsPlatformUi final : public QObject
{
    Q_OBJECT

private slots:
    // On a session bus without Secret Service or KWallet nothing is stored quietly in
    // some plain file of the library's, and nobody waits for an answer that cannot
    // come: the store says at once that it is not there, so that the program can say
    // so and use its own file.
    void secretStoreAbsentIsUnavailable()
    {
        QVERIFY(!KeychainSecretStore::storeOnTheBus());
        KeychainSecretStore store(QStringLiteral("zavrek-test"));
        QCOMPARE(store.write(QStringLiteral("list-u1"), QStringLiteral("pw")),
                 SecretStore::Outcome::Unavailable);
        QCOMPARE(store.read(QStringLiteral("list-u1")).outcome, SecretStore::Outcome::Unavailable);
        std::optional<SecretStore::Outcome> later;
        store.readAsync(QStringLiteral("list-u1"),
                        [&later](const SecretStore::Read& read) { later = read.outcome; });
        QCOMPARE(later, SecretStore::Outcome::Unavailable);
    }

    void dropsAnywhereOnTheWindow_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("file") << QList<QUrl>{QUrl::fromLocalFile("/srv/a b.m3u")}
                              << QStringList{"/srv/a b.m3u"};
        QTest::newRow("link and file")
            << QList<QUrl>{QUrl("http://h.example/get.php?username=a&password=b"),
                           QUrl::fromLocalFile("/srv/x.m3u8")}
            << QStringList{"http://h.example/get.php?username=a&password=b", "/srv/x.m3u8"};
        QTest::newRow("other schemes are not taken")
            << QList<QUrl>{QUrl("ftp://h.example/a.m3u")} << QStringList();
    }

    // Dropped on a child of the window (as on a web pane), the drop is the program's.
    void dropsAnywhereOnTheWindow()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QStringList, expected);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* child = new QLineEdit(&window);
        layout->addWidget(child);
        QWidget other;
        DropCatcher catcher(&window);
        QSignalSpy dropped(&catcher, &DropCatcher::dropped);

        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(child, &enter);
        QCOMPARE(enter.isAccepted(), !expected.isEmpty());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(child, &drop);
        if (expected.isEmpty()) {
            QCOMPARE(dropped.size(), 0);
        } else {
            QCOMPARE(dropped.size(), 1);
            QCOMPARE(dropped.first().first().toStringList(), expected);
        }
        // Another window's drops stay its own.
        QDropEvent elsewhere(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&other, &elsewhere);
        QCOMPARE(dropped.size(), expected.isEmpty() ? 0 : 1);
    }

    void probeAddresses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<OpenTarget::Kind>("kind");
        QTest::newRow("channel list")
            << QStringLiteral("/get.php") << QByteArray("#EXTM3U\n#EXTINF:-1,A\nhttp://h/1.ts\n")
            << OpenTarget::Kind::ChannelList;
        QTest::newRow("HLS playlist")
            << QStringLiteral("/kanal.m3u8")
            << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\ns0.ts\n")
            << OpenTarget::Kind::SingleStream;
        // Only the head is read of a long answer.
        QTest::newRow("long channel list")
            << QStringLiteral("/buyuk.m3u")
            << "#EXTM3U\n" + QByteArray("#EXTINF:-1,A\nhttp://h/1.ts\n").repeated(5000)
            << OpenTarget::Kind::ChannelList;
        // Nothing there: the name says it is a list.
        QTest::newRow("missing list")
            << QStringLiteral("/yok.m3u") << QByteArray() << OpenTarget::Kind::ChannelList;
    }

    void probeAddresses()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(OpenTarget::Kind, kind);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        if (!body.isEmpty())
            server.setPage(path, body);
        LocationProbe probe;
        std::optional<OpenTarget::Kind> answer;
        probe.probe(server.baseUrl() + path, [&](OpenTarget::Kind k) { answer = k; });
        QVERIFY(waitFor([&] { return answer.has_value(); }, 15000));
        QCOMPARE(*answer, kind);
    }

    void probeLocalPaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<OpenTarget::Kind>("kind");
        QTest::newRow("channel list") << QStringLiteral("kanallar.m3u")
                                      << QByteArray("#EXTM3U\n#EXTINF:-1,A\nhttp://h/1.ts\n")
                                      << OpenTarget::Kind::ChannelList;
        QTest::newRow("HLS playlist")
            << QStringLiteral("kanal.m3u8")
            << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\ns0.ts\n")
            << OpenTarget::Kind::SingleStream;
        QTest::newRow("missing") << QStringLiteral("yok.m3u") << QByteArray()
                                 << OpenTarget::Kind::Unusable;
        // Opened for reading, a FIFO waits for a writer.
        QTest::newRow("FIFO") << QStringLiteral("fifo.m3u") << QByteArray("fifo")
                              << OpenTarget::Kind::Unusable;
        QTest::newRow("folder") << QStringLiteral("klasor.m3u") << QByteArray("folder")
                                << OpenTarget::Kind::Unusable;
    }
    // A local path is probed apart from the window's thread, and never waits on
    // what is not a regular file: the answer comes at once and the window's
    // event loop keeps turning meanwhile.
    void probeLocalPaths()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(OpenTarget::Kind, kind);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(name);
        const QByteArray encoded = QFile::encodeName(path);
        std::thread writer;
        std::atomic<bool> stop = false;
        if (content == "fifo") {
            QCOMPARE(::mkfifo(encoded.constData(), 0600), 0);
            // Should the probe wait on the FIFO after all, a writer frees it after a
            // second, so that the test reports the wait instead of hanging.
            writer = std::thread([&stop, encoded] {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                for (int i = 0; i < 100 && !stop; ++i) {
                    const int fd = ::open(encoded.constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        const char list[] = "#EXTM3U\n#EXTINF:-1,A\nhttp://h/1.ts\n";
                        [[maybe_unused]] const auto n = ::write(fd, list, sizeof(list) - 1);
                        ::close(fd);
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
        } else if (content == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const auto joinWriter = qScopeGuard([&] {
            stop = true;
            if (writer.joinable())
                writer.join();
        });

        int turns = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&turns] { ++turns; });
        ticker.start(10);
        LocationProbe probe;
        std::optional<OpenTarget::Kind> answer;
        QElapsedTimer clock;
        clock.start();
        probe.probe(path, [&](OpenTarget::Kind k) { answer = k; });
        QVERIFY2(clock.elapsed() < 500, "the probe held the calling thread");
        QVERIFY(waitFor([&] { return answer.has_value(); }, 15000));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(*answer, kind);
        // The answer came through the loop, not from within the call.
        QVERIFY(turns > 0);
    }
};

namespace {
// A session bus that can start no service: the desktop's secret store, installed on
// the machine or not, is not on it.
class BareSessionBus
{
public:
    BareSessionBus()
    {
        if (!m_folder.isValid())
            return;
        const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:tmpdir=" +
                   m_folder.path().toUtf8() +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
        QByteArray address;
        while (!address.contains('\n') && m_daemon.waitForReadyRead(5000))
            address += m_daemon.readAllStandardOutput();
        if (!address.trimmed().isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed());
    }
    ~BareSessionBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
    }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
};
} // namespace

int main(int argc, char** argv)
{
    // Before the application object, which may open the session bus.
    BareSessionBus bus;
    QApplication app(argc, argv);
    TestListsPlatformUi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lists_platform_ui.moc"
