/*
 * Tests MprisNowPlaying, which shows the program's playback on the D-Bus session bus through the
 * MPRIS root and player interfaces. It also tests the Qt message boxes and texts used by the
 * messenger integration. main runs the binary again under dbus-run-session, so every run has a
 * private bus. Most tests create a player, wait until it owns a bus name and attach a PlayerPane,
 * whose fake media reports drive status, volume and controls. A Publisher routes captions from
 * MessengerIntegration into the metadata. The tests observe the player through BusClient, a second
 * connection that calls and reads asynchronously, through ChangeListener for PropertiesChanged
 * signals, or through a separate gdbus process.
 */
#include "app/ui/qtmessageboxes.h"
#include "base/programstate.h"
#include "desktop/mprisnowplaying.h"
#include "options/messengerintegration.h"
#include "playback/mediacontroller.h"
#include "support/fakebrowserpane.h"
#include "support/fakes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

// The test runs on a bus of its own: main() starts it again under
// dbus-run-session, so the "session bus" here is private to this run and no
// desktop session is needed or disturbed.

namespace {

// main sets this variable to "1" before the exec, so the run under dbus-run-session does not start
// again.
const char* const kInnerMarker = "ZAVREK_TEST_PRIVATE_BUS";
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");

// Another client of the bus: its own connection, reading asynchronously so that
// the player object in this thread can answer meanwhile.
class BusClient
{
public:
    // A separately named connection sends each call through the bus daemon, just as another
    // program would. The destructor must use the same name to close it.
    BusClient()
        : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                     QStringLiteral("nowplaying-client")))
    {
    }
    ~BusClient() { QDBusConnection::disconnectFromBus(QStringLiteral("nowplaying-client")); }

    QDBusConnection& connection() { return m_connection; }

    // The call times out after 5000 ms, and the spy waits up to 6000 ms while the event loop runs.
    // The player in this thread can thus answer, and a timeout error arrives before the spy gives
    // up. A reply that has already finished skips the wait.
    QDBusMessage call(const QDBusMessage& message)
    {
        QDBusPendingCall pending = m_connection.asyncCall(message, 5000);
        QDBusPendingCallWatcher watcher(pending);
        QSignalSpy done(&watcher, &QDBusPendingCallWatcher::finished);
        if (!pending.isFinished())
            done.wait(6000);
        return pending.reply();
    }

    QDBusMessage callPlayer(const QString& service, const QString& method)
    {
        return call(QDBusMessage::createMethodCall(service, MprisNowPlaying::objectPath(), kPlayer,
                                                   method));
    }

    // The result is true only for a normal reply; an error reply gives false.
    bool setProperty(const QString& service, const QString& iface, const QString& name,
                     const QVariant& value)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(
            service, MprisNowPlaying::objectPath(),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        // Properties.Set expects its value as a variant, so the value is wrapped in QDBusVariant.
        m << iface << name << QVariant::fromValue(QDBusVariant(value));
        return call(m).type() == QDBusMessage::ReplyMessage;
    }

    // Properties.Get returns the value as its first argument, wrapped in a variant. On an error or
    // an empty reply this returns an invalid QVariant, which reads as false or an empty string in
    // the tests.
    QVariant property(const QString& service, const QString& iface, const QString& name)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(
            service, MprisNowPlaying::objectPath(),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        m << iface << name;
        const QDBusMessage reply = call(m);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QVariant();
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    // Metadata arrives as a QDBusArgument holding a string-to-variant map. It is converted to a
    // map here; anything else gives an empty map.
    QVariantMap metadata(const QString& service)
    {
        const QVariant v = property(service, kPlayer, QStringLiteral("Metadata"));
        QVariantMap map;
        if (v.canConvert<QDBusArgument>())
            v.value<QDBusArgument>() >> map;
        return map;
    }

private:
    QDBusConnection m_connection;
};

// Collects PropertiesChanged signals of the player.
class ChangeListener final : public QObject
{
    Q_OBJECT
public:
    // Holds one map per signal for the player interface, in the order received.
    QList<QVariantMap> changes;
public slots:
    // Changes of the root interface are skipped, and the list of invalidated properties is
    // ignored.
    void propertiesChanged(const QString& iface, const QVariantMap& changed, const QStringList&)
    {
        if (iface == kPlayer)
            changes << changed;
    }
};

// The event loop keeps running while gdbus waits for the player's answer, which a blocking
// waitForFinished would not allow. Stdout and stderr are returned together, so a failed call shows
// its error in the failure message.
QString runGdbus(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("gdbus"), args);
    // The player answers from this thread, so wait with the event loop running.
    QSignalSpy finished(&p, &QProcess::finished);
    if (!p.waitForStarted(5000))
        return QStringLiteral("<gdbus did not start>");
    // A process that has already exited skips the wait.
    if (p.state() != QProcess::NotRunning)
        finished.wait(10000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Builds a report in the form the pane emits. For example, mediaReport("paused", 0.25) gives
// m{"status":"paused","volume":0.25,"muted":false,"doc":"p"}.
QString mediaReport(const char* status, double volume = 1.0, bool muted = false)
{
    return QStringLiteral("m{\"status\":\"%1\",\"volume\":%2,\"muted\":%3,\"doc\":\"p\"}")
        .arg(QLatin1String(status))
        .arg(volume)
        .arg(muted ? QStringLiteral("true") : QStringLiteral("false"));
}

// The player pane with its media element, as the media controls see it.
struct PlayerPane
{
    // pane is declared before media because media is built with a pointer to it. The player
    // receives the address of media.
    explicit PlayerPane(MprisNowPlaying& player) { player.setMediaControl(&media); }
    FakeBrowserPane pane;
    MediaController media{&pane};
};

struct Publisher
{
    // state, pane and boxes are declared before integration, so they exist when its constructor
    // receives them. Setting showNowPlaying to "1" makes publishAccordingToSetting publish.
    explicit Publisher(MessengerWindows& windows)
        : integration(state, &pane, boxes, windows, nullptr)
    {
        state.showNowPlaying = QStringLiteral("1");
    }
    ProgramState state;
    FakeBrowserPane pane;
    FakeMessageBoxes boxes;
    MessengerIntegration integration;
};

} // namespace

class TestNowPlayingMpris final : public QObject
{
    Q_OBJECT

private slots:
    // Fails at once when the run is not under the private bus, so the later tests do not all time
    // out.
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "private session bus missing");
    }

    // Next and Previous step through the channel list while one is known; the
    // desktop hears when that changes.
    void nextAndPreviousStepChannels()
    {
        MprisNowPlaying player;
        // Taking the bus name is asynchronous, so the test polls until the player holds the plain
        // service name.
        QTRY_COMPARE(player.busName(), MprisNowPlaying::serviceName());
        PlayerPane playerPane(player);
        BusClient client;
        const QString service = MprisNowPlaying::serviceName();
        ChangeListener listener;
        QVERIFY(client.connection().connect(
            service, MprisNowPlaying::objectPath(),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
            &listener, SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
        auto can = [&](const char* name) {
            return client.property(service, kPlayer, QLatin1String(name)).toBool();
        };

        QList<int> steps;
        bool known = false;
        // Not steerable until the program says how.
        QVERIFY(!can("CanGoNext"));
        // Before setChannelSteps, Next still gets a normal reply and only has no effect.
        QCOMPARE(client.callPlayer(service, QStringLiteral("Next")).type(),
                 QDBusMessage::ReplyMessage);
        // The first callback records each step's delta. The second tells the player whether a
        // channel list is known.
        player.setChannelSteps([&](int delta) { steps << delta; }, [&] { return known; });
        QVERIFY(!can("CanGoNext"));
        QVERIFY(!can("CanGoPrevious"));
        // While `known` is false, Next reaches no step callback and CanGoNext stays false.
        client.callPlayer(service, QStringLiteral("Next"));
        QVERIFY(steps.isEmpty());

        known = true;
        // channelsChanged makes the player check `known` again and announce both properties in one
        // change.
        player.channelsChanged();
        QTRY_VERIFY(std::any_of(listener.changes.cbegin(), listener.changes.cend(),
                                [](const QVariantMap& c) {
                                    return c.value(QStringLiteral("CanGoNext")).toBool() &&
                                           c.value(QStringLiteral("CanGoPrevious")).toBool();
                                }));
        QVERIFY(can("CanGoNext"));
        QVERIFY(can("CanGoPrevious"));
        client.callPlayer(service, QStringLiteral("Next"));
        client.callPlayer(service, QStringLiteral("Previous"));
        client.callPlayer(service, QStringLiteral("Next"));
        // Next gives +1 and Previous gives -1, in call order.
        QCOMPARE(steps, (QList<int>{1, -1, 1}));
    }

    // The status is the media element's; the caption is added to what plays
    // and taken away again, the player stays.
    void publishThenClearSeenByAnotherClient()
    {
        MprisNowPlaying player;
        QVERIFY(player.isAvailable());
        QTRY_COMPARE(player.busName(), MprisNowPlaying::serviceName());
        Publisher pub(player);
        PlayerPane playerPane(player);
        BusClient client;
        const QString service = MprisNowPlaying::serviceName();
        auto status = [&] {
            return client.property(service, kPlayer, QStringLiteral("PlaybackStatus")).toString();
        };

        QCOMPARE(client.property(service, kRoot, QStringLiteral("Identity")).toString(),
                 QStringLiteral("Zavrek Media Center"));
        // Media controls find the icon through the installed desktop file of this name.
        QCOMPARE(client.property(service, kRoot, QStringLiteral("DesktopEntry")).toString(),
                 QStringLiteral("zavrek"));
        // Before any media report the player is Stopped with empty metadata.
        QCOMPARE(status(), QStringLiteral("Stopped"));
        QVERIFY(client.metadata(service).isEmpty());

        // Publishing alone plays nothing.
        const QString caption = QStringLiteral("TRT Haber – Canlı Yayın Şişli");
        // A caption published while nothing plays leaves status and metadata unchanged.
        pub.integration.publishAccordingToSetting(caption);
        QCOMPARE(status(), QStringLiteral("Stopped"));
        QVERIFY(client.metadata(service).isEmpty());

        // After a "playing" report the metadata carries the caption as title and a one-entry
        // artist list.
        playerPane.pane.emitMediaReport(mediaReport("playing"));
        QCOMPARE(status(), QStringLiteral("Playing"));
        QVariantMap meta = client.metadata(service);
        QCOMPARE(meta.value(QStringLiteral("xesam:title")).toString(), caption);
        QCOMPARE(meta.value(QStringLiteral("xesam:artist")).toStringList(),
                 QStringList{QStringLiteral("Zavrek")});
        QVERIFY(
            !meta.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path().isEmpty());

        // Cleared: the programme plays on but is no longer named.
        pub.integration.clearNowPlaying();
        QCOMPARE(status(), QStringLiteral("Playing"));
        meta = client.metadata(service);
        QVERIFY(meta.contains(QStringLiteral("mpris:trackid")));
        QVERIFY(!meta.contains(QStringLiteral("xesam:title")));
        QVERIFY(!meta.contains(QStringLiteral("xesam:artist")));
    }

    // Buffering ("waiting") counts as Playing. Ended, error and missing elements all map to
    // Stopped.
    void statusFollowsTheElement_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("status");
        QTest::newRow("playing") << "playing"
                                 << "Playing";
        QTest::newRow("buffering") << "waiting"
                                   << "Playing";
        QTest::newRow("paused") << "paused"
                                << "Paused";
        QTest::newRow("stopped") << "stopped"
                                 << "Stopped";
        QTest::newRow("ended") << "ended"
                               << "Stopped";
        QTest::newRow("failed") << "error"
                                << "Stopped";
        QTest::newRow("no element") << "none"
                                    << "Stopped";
    }
    void statusFollowsTheElement()
    {
        QFETCH(QString, reported);
        QFETCH(QString, status);
        MprisNowPlaying player;
        QTRY_VERIFY(!player.busName().isEmpty());
        PlayerPane playerPane(player);
        playerPane.pane.emitMediaReport(mediaReport(qPrintable(reported)));
        BusClient client;
        QCOMPARE(
            client.property(player.busName(), kPlayer, QStringLiteral("PlaybackStatus")).toString(),
            status);
        // Live streams are never sought.
        QCOMPARE(client.property(player.busName(), kPlayer, QStringLiteral("CanSeek")).toBool(),
                 false);
    }

    void changesAreSignalledOnce()
    {
        MprisNowPlaying player;
        QTRY_VERIFY(!player.busName().isEmpty());
        Publisher pub(player);
        PlayerPane playerPane(player);
        BusClient client;
        ChangeListener listener;
        QVERIFY(client.connection().connect(
            QString(), MprisNowPlaying::objectPath(),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
            &listener, SLOT(propertiesChanged(QString, QVariantMap, QStringList))));

        playerPane.pane.emitMediaReport(mediaReport("playing"));
        // The first report announces status, Metadata and CanControl together in a single signal.
        QTRY_COMPARE(listener.changes.size(), 1);
        QCOMPARE(listener.changes[0].value(QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Playing"));
        QVERIFY(listener.changes[0].contains(QStringLiteral("Metadata")));
        QCOMPARE(listener.changes[0].value(QStringLiteral("CanControl")).toBool(), true);

        // The player page completes again and again with the same caption, the
        // element reports the same state again: the desktop hears nothing.
        pub.integration.publishCaption(QStringLiteral("Kanal D"));
        pub.integration.publishCaption(QStringLiteral("Kanal D"));
        playerPane.pane.emitMediaReport(mediaReport("playing"));
        playerPane.pane.emitMediaReport(mediaReport("paused"));
        // Two identical captions cause one Metadata change, the repeated "playing" report causes
        // none, and "paused" causes one status change, three signals in all.
        QTRY_COMPARE(listener.changes.size(), 3);
        QCOMPARE(listener.changes[1].keys(), QStringList{QStringLiteral("Metadata")});
        QCOMPARE(listener.changes[2].keys(), QStringList{QStringLiteral("PlaybackStatus")});
        QCOMPARE(listener.changes[2].value(QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Paused"));

        // Only the volume differs from the last report, so only Volume is announced.
        playerPane.pane.emitMediaReport(mediaReport("paused", 0.25));
        QTRY_COMPARE(listener.changes.size(), 4);
        QCOMPARE(listener.changes[3].keys(), QStringList{QStringLiteral("Volume")});
        QCOMPARE(listener.changes[3].value(QStringLiteral("Volume")).toDouble(), 0.25);
        // The pause checks that no late duplicate signal follows.
        QTest::qWait(200);
        QCOMPARE(listener.changes.size(), 4);
    }

    // The transport and the volume reach the element; before anything is
    // selected, and on a page without an element, they reach nothing.
    void controlsReachTheElement()
    {
        MprisNowPlaying player;
        QTRY_VERIFY(!player.busName().isEmpty());
        PlayerPane playerPane(player);
        BusClient client;
        const QString service = player.busName();
        auto can = [&](const char* name) {
            return client.property(service, kPlayer, QLatin1String(name)).toBool();
        };

        // Before any report nothing is controllable. Calls and the Volume set still get normal
        // replies, but no script reaches the pane.
        QVERIFY(!can("CanControl") && !can("CanPlay") && !can("CanPause"));
        for (const char* method : {"Play", "Pause", "PlayPause", "Stop"})
            QCOMPARE(client.callPlayer(service, QLatin1String(method)).type(),
                     QDBusMessage::ReplyMessage);
        QVERIFY(client.setProperty(service, kPlayer, QStringLiteral("Volume"), 0.5));
        QVERIFY(playerPane.pane.mediaScripts().isEmpty());

        // After a report, each of the four methods and the volume set produce one script each, in
        // call order. Each script ends with command(...) and its arguments.
        playerPane.pane.emitMediaReport(mediaReport("paused", 0.8));
        QVERIFY(can("CanControl") && can("CanPlay") && can("CanPause"));
        QCOMPARE(client.property(service, kPlayer, QStringLiteral("Volume")).toDouble(), 0.8);
        for (const char* method : {"Play", "Pause", "PlayPause", "Stop"})
            client.callPlayer(service, QLatin1String(method));
        QVERIFY(client.setProperty(service, kPlayer, QStringLiteral("Volume"), 0.3));
        const QStringList scripts = playerPane.pane.mediaScripts();
        QCOMPARE(scripts.size(), 5);
        const char* expected[] = {"'play', 0", "'pause', 0", "'playPause', 0", "'stop', 0",
                                  "'volume', 0.3"};
        for (int i = 0; i < 5; ++i)
            QVERIFY2(scripts[i].endsWith(QLatin1String("command(") + expected[i] + ')'),
                     qPrintable(scripts[i]));

        // A muted element is silent whatever its volume says.
        playerPane.pane.emitMediaReport(mediaReport("paused", 0.8, true));
        // A muted report with volume 0.8 reads back as volume 0.0.
        QCOMPARE(client.property(service, kPlayer, QStringLiteral("Volume")).toDouble(), 0.0);
    }

    void raiseAndQuitRunTheWindowActions()
    {
        MprisNowPlaying player;
        QTRY_VERIFY(!player.busName().isEmpty());
        BusClient client;
        const QString service = player.busName();
        // CanRaise stays false until setWindowActions supplies the callbacks.
        QVERIFY(!client.property(service, kRoot, QStringLiteral("CanRaise")).toBool());
        int raised = 0;
        int quit = 0;
        player.setWindowActions([&] { ++raised; }, [&] { ++quit; });
        QVERIFY(client.property(service, kRoot, QStringLiteral("CanRaise")).toBool());
        QVERIFY(client.property(service, kRoot, QStringLiteral("CanQuit")).toBool());
        auto callRoot = [&](const char* method) {
            return client.call(QDBusMessage::createMethodCall(
                service, MprisNowPlaying::objectPath(), kRoot, QLatin1String(method)));
        };
        QCOMPARE(callRoot("Raise").type(), QDBusMessage::ReplyMessage);
        // Raise runs its callback before the reply arrives. Quit is polled, which allows its
        // callback to run after the reply.
        QCOMPARE(raised, 1);
        QCOMPARE(callRoot("Quit").type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(quit, 1);
    }

    // A process of its own reads the same state (what a desktop widget does).
    void externalToolSeesThePlayer()
    {
        // Without gdbus on the PATH the test is skipped rather than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty())
            QSKIP("gdbus not installed");
        MprisNowPlaying player;
        QTRY_VERIFY(!player.busName().isEmpty());
        Publisher pub(player);
        PlayerPane playerPane(player);
        playerPane.pane.emitMediaReport(mediaReport("playing"));
        pub.integration.publishCaption(QStringLiteral("Show Radyo"));
        // GetAll prints the properties in GVariant text form, which the string checks below match.
        const QString out =
            runGdbus({QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                      player.busName(), QStringLiteral("--object-path"),
                      MprisNowPlaying::objectPath(), QStringLiteral("--method"),
                      QStringLiteral("org.freedesktop.DBus.Properties.GetAll"), kPlayer});
        QVERIFY2(out.contains(QStringLiteral("'PlaybackStatus': <'Playing'>")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("'xesam:title': <'Show Radyo'>")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("'xesam:artist': <['Zavrek']>")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("'CanControl': <true>")), qPrintable(out));
    }

    void secondCopyTakesAnInstanceName()
    {
        MprisNowPlaying first;
        QTRY_COMPARE(first.busName(), MprisNowPlaying::serviceName());
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                              QStringLiteral("second-copy"));
        {
            // The first player already holds the service name, so the second, on its own
            // connection, gets the name with ".instance" and the process id. Its inner block
            // destroys it before its connection is closed.
            MprisNowPlaying second(other);
            QTRY_VERIFY(!second.busName().isEmpty());
            QCOMPARE(second.busName(), MprisNowPlaying::serviceName() + ".instance" +
                                           QString::number(QCoreApplication::applicationPid()));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("second-copy"));
    }

    void withoutBusNothingHappens()
    {
        // The address points to no socket, so the connection is never established.
        QDBusConnection none = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/zavrek-test-bus"), QStringLiteral("no-bus"));
        QVERIFY(!none.isConnected());
        {
            MprisNowPlaying player(none);
            QVERIFY(!player.isAvailable());
            // Without a bus, findNext(0) returns a zero handle, and publishing or clearing shows
            // no message box.
            QCOMPARE(player.findNext(0), MessengerWindows::Handle(0));
            Publisher pub(player);
            pub.integration.publishCaption(QStringLiteral("Kanal D"));
            pub.integration.clearNowPlaying();
            QCOMPARE(player.playbackStatus(), QStringLiteral("Stopped"));
            QVERIFY(pub.boxes.shown.isEmpty());
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
    }

    void messageBoxTextsBreakLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // A lone CR and a CR LF both become LF, and a lone LF stays as it is.
        QTest::newRow("cr") << "a\rb"
                            << "a\nb";
        QTest::newRow("crlf") << "a\r\n b"
                              << "a\n b";
        QTest::newRow("lf kept") << "a\nb"
                                 << "a\nb";
    }
    void messageBoxTextsBreakLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(QtMessageBoxes::displayText(text), shown);
    }

    void messageBoxesAnswer()
    {
        QtMessageBoxes boxes;
        QString seenText;
        QString seenTitle;
        // The zero timer fires inside the modal box's own event loop, after question or
        // information has shown it. It records the text and title, saves a screenshot when
        // ZAVREK_SHOT_DIR is set, and clicks the given button. So it must be scheduled before each
        // blocking call.
        auto answerWith = [&](QMessageBox::StandardButton button) {
            QTimer::singleShot(0, [&, button] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                seenText = box->text();
                seenTitle = box->windowTitle();
                const QString shot = qEnvironmentVariable("ZAVREK_SHOT_DIR");
                if (!shot.isEmpty())
                    box->grab().save(shot + "/box-" + QString::number(button) + ".png");
                box->button(button)->click();
            });
        };
        answerWith(QMessageBox::No);
        // question returns false for No and true for Yes.
        QVERIFY(!boxes.question(MessengerIntegration::questionText(true)));
        QCOMPARE(seenTitle, QStringLiteral("Zavrek Media Center"));
        QCOMPARE(seenText, QStringLiteral("Msn listenizde bulunan ve engelli olmayan kişilere\n"
                                          "tavsiye postası gönderilecek. Onaylıyor musunuz?"));
        answerWith(QMessageBox::Yes);
        QVERIFY(boxes.question(MessengerIntegration::questionText(false)));
        answerWith(QMessageBox::Ok);
        boxes.information(MessengerIntegration::thanksText());
        QCOMPARE(seenText, QStringLiteral("Teşekkürker, tavsiye postalarınız\n"
                                          "en kısa sürede ulaştırılacaktır."));
    }
};

int main(int argc, char** argv)
{
    // The first run sets the marker and replaces itself with dbus-run-session -- followed by its
    // own arguments, ending with the null entry execvp needs. execvp returns only on failure,
    // which is reported with exit status 1.
    if (qgetenv(kInnerMarker) != "1") {
        // Start again on a private bus; dbus-run-session ends that bus with us.
        setenv(kInnerMarker, "1", 1);
        std::vector<char*> args;
        args.push_back(const_cast<char*>("dbus-run-session"));
        args.push_back(const_cast<char*>("--"));
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("dbus-run-session", args.data());
        perror("dbus-run-session");
        return 1;
    }
    // QApplication rather than QCoreApplication, because the message box test shows real widgets.
    QApplication app(argc, argv);
    TestNowPlayingMpris test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nowplaying_mpris_ui.moc"
