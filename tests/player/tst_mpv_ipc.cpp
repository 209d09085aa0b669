/*
 * Tests MpvIpc against a fake local-socket server that plays mpv's side. The test writes raw bytes
 * to the client in pieces it chooses and reads back the JSON commands the client sent. Heard turns
 * the propertyChanged and eventReceived signals into words, so each row can compare what was
 * understood, in order, with what it expects. Each test makes FakeMpv first, which starts
 * listening at once, then MpvIpc, calls connectTo with the fake's path and accepts before any
 * bytes move.
 */
#include "player/mpvipc.h"
#include "support/waitfor.h"

#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A stand-in for mpv's end of the socket: it takes one client and writes what the
// test says, in the pieces the test says.
class FakeMpv final
{
public:
    // The socket lives in the fake's own temporary folder, so every FakeMpv has a fresh path;
    // listening starts here, before any client calls connectTo.
    FakeMpv() { server.listen(folder.filePath(QStringLiteral("ipc"))); }
    QString path() const { return folder.filePath(QStringLiteral("ipc")); }
    bool accept()
    {
        // Polls for up to 5000 ms; a false return lets the caller fail through QVERIFY instead of
        // using a null client.
        if (!waitFor([this] { return server.hasPendingConnections(); }, 5000))
            return false;
        client = server.nextPendingConnection();
        return client != nullptr;
    }
    void send(const QByteArray& bytes)
    {
        // Needs accept() to have succeeded first, because client stays null until then.
        client->write(bytes);
        client->flush();
    }
    // The commands received so far, one JSON object each.
    QList<QJsonObject> commands()
    {
        // Every byte ever read is kept and the whole buffer is split again on each call, so the
        // list counts all commands since the connection, not only new ones; callers wait on the
        // total.
        received += client->readAll();
        QList<QJsonObject> objects;
        for (const QByteArray& line : received.split('\n'))
            if (!line.isEmpty())
                objects << QJsonDocument::fromJson(line).object();
        return objects;
    }

    QTemporaryDir folder;
    QLocalServer server;
    QLocalSocket* client = nullptr;
    QByteArray received;
};

// What the client made of the fake's lines, one word per signal, in order.
struct Heard
{
    explicit Heard(MpvIpc& ipc)
    {
        QObject::connect(
            &ipc, &MpvIpc::propertyChanged, [this](const QString& name, const QJsonValue& value) {
                // The value is wrapped in a one-element array because a QJsonDocument holds only
                // an object or an array, never a bare scalar; true therefore prints as [true] and
                // a missing value as [null].
                words << QStringLiteral("property %1=%2")
                             .arg(name, QString::fromUtf8(QJsonDocument(QJsonArray{value})
                                                              .toJson(QJsonDocument::Compact)));
            });
        QObject::connect(&ipc, &MpvIpc::eventReceived,
                         [this](const QString& name, const QJsonObject&) {
                             // Only the event name is recorded; the rest of the object is not
                             // compared.
                             words << QStringLiteral("event %1").arg(name);
                         });
    }
    QStringList words;
};
} // namespace

class TestMpvIpc final : public QObject
{
    Q_OBJECT

private slots:
    // Whatever comes down the socket, the client goes on and understands the good
    // lines around the bad ones. The pieces (separated by "|") arrive one by one.
    void lines_data()
    {
        // pieces holds the bytes to send, with | marking where one write ends and the next begins;
        // heard holds the expected words in order.
        QTest::addColumn<QByteArray>("pieces");
        QTest::addColumn<QStringList>("heard");
        const QStringList pauseHeard{QStringLiteral("property pause=[true]")};
        const QByteArray pause = R"({"event":"property-change","id":1,"name":"pause","data":true})";
        // The broken first line ends inside a string, so the client must drop it whole at the
        // newline and still parse the pause line after it.
        QTest::newRow("broken JSON before a good line")
            << QByteArray("{\"event\":\"prop\n" + pause + "\n") << pauseHeard;
        // Valid JSON that is an array, a number, a string or null must produce no signal at all.
        QTest::newRow("JSON that is no object")
            << QByteArray("[1,2]\n42\n\"x\"\nnull\n" + pause + "\n") << pauseHeard;
        // Cut inside a key and inside a value, so the client has to buffer until the newline
        // arrives.
        QTest::newRow("a line in three pieces")
            << QByteArray(R"({"event":"prop|erty-change","id":1,"name":"pa|use","data":true})"
                          "\n")
            << pauseHeard;
        // The first piece ends in the middle of the third line; its closing brace and newline come
        // in the second piece.
        QTest::newRow("two lines in one piece, the end of a third")
            << QByteArray(pause + "\n" +
                          R"({"event":"file-loaded"})"
                          "\n"
                          R"({"event":"idle")"
                          "|}\n")
            << QStringList{pauseHeard.first(), QStringLiteral("event file-loaded"),
                           QStringLiteral("event idle")};
        QTest::newRow("an event this program does not know is passed on")
            << QByteArray(R"({"event":"shiny-new-thing","x":1})"
                          "\n")
            << QStringList{QStringLiteral("event shiny-new-thing")};
        // An empty name, a numeric name and a property-change with no name are all dropped,
        // leaving only the pause line heard.
        QTest::newRow("events without a name")
            << QByteArray(R"({"event":""})"
                          "\n"
                          R"({"event":7})"
                          "\n"
                          R"({"event":"property-change","data":3})"
                          "\n" +
                          pause + "\n")
            << pauseHeard;
        // The test sends no command, so none of these answers matches a waiting caller; each must
        // be ignored without a signal and without disturbing the lines after it.
        QTest::newRow("answers nobody asked for")
            << QByteArray(R"({"request_id":99,"error":"success"})"
                          "\n"
                          R"({"request_id":"1","error":"success"})"
                          "\n"
                          R"({"request_id":1})"
                          "\n" +
                          pause + "\n")
            << pauseHeard;
        // Whitespace-only lines and a CRLF ending must still yield exactly one pause property.
        QTest::newRow("blank lines and carriage returns")
            << QByteArray("\n\r\n  \n" + pause + "\r\n") << pauseHeard;
        // The explicit length of 17 keeps the embedded NUL and the newline after it, which a
        // C-string constructor would cut off at the NUL.
        QTest::newRow("a NUL and a line that is not UTF-8")
            << QByteArray("{\"event\":\"\xff\xfe\"}\n\0\n", 17) + pause + "\n"
            << pauseHeard;
        // The end of a line too long to keep is no line of its own, whatever it looks like.
        QTest::newRow("a line longer than the limit, its end in a later piece")
            << QByteArray(QByteArray(MpvIpc::maxLineBytes + 10, 'a') +
                          R"(|{"event":"smuggled"})"
                          "\n" +
                          pause + "\n")
            << pauseHeard;
        // A property-change without data still emits, with a null value printed as [null].
        QTest::newRow("a property change with no data")
            << QByteArray(R"({"event":"property-change","id":2,"name":"duration"})"
                          "\n")
            << QStringList{QStringLiteral("property duration=[null]")};
    }
    void lines()
    {
        QFETCH(QByteArray, pieces);
        QFETCH(QStringList, heard);
        FakeMpv mpv;
        MpvIpc ipc;
        Heard listener(ipc);
        // Connecting is asynchronous: the fake's accept and the client's isConnected are both
        // awaited before any bytes are written.
        ipc.connectTo(mpv.path());
        QVERIFY(mpv.accept());
        QVERIFY(waitFor([&] { return ipc.isConnected(); }, 5000));
        // Each piece is written on its own, with 20 ms of event loop in between, so the pieces
        // reach the client apart rather than as one buffer.
        for (const QByteArray& piece : pieces.split('|')) {
            mpv.send(piece);
            QTest::qWait(20);
        }
        // Waits for at least as many words as expected; on timeout the message shows what was
        // heard so far.
        QVERIFY2(waitFor([&] { return listener.words.size() >= heard.size(); }, 5000),
                 qPrintable(listener.words.join(u'\n')));
        QTest::qWait(100); // nothing more comes of it
        // An exact comparison, so any extra signal, such as one for the smuggled event, fails the
        // row.
        QCOMPARE(listener.words, heard);
    }

    // Answers come in whatever order mpv finishes its commands; each reaches its caller.
    void repliesOutOfOrder()
    {
        FakeMpv mpv;
        MpvIpc ipc;
        ipc.connectTo(mpv.path());
        QVERIFY(mpv.accept());
        // Keyed by property name, because the answers arrive in a different order from the
        // commands.
        QHash<QString, MpvReply> replies;
        for (const QString& name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            ipc.command({QStringLiteral("get_property"), name},
                        [&replies, name](const MpvReply& reply) { replies.insert(name, reply); });
        QList<QJsonObject> commands;
        // Assigns and tests in one expression, so commands holds all three objects when the wait
        // ends.
        QVERIFY(waitFor([&] { return (commands = mpv.commands()).size() == 3; }, 5000));
        // Answering in reverse sends c, then b, then a; each reply must find its callback by
        // request_id, not by the order of sending.
        std::reverse(commands.begin(), commands.end());
        for (const QJsonObject& command : commands) {
            const QString name =
                command.value(QStringLiteral("command")).toArray().at(1).toString();
            // b gets an error answer with no data, while a and c succeed with a data string that
            // names them.
            const QJsonObject answer =
                name == QStringLiteral("b")
                    ? QJsonObject{{QStringLiteral("request_id"),
                                   command.value(QStringLiteral("request_id"))},
                                  {QStringLiteral("error"), QStringLiteral("property unavailable")}}
                    : QJsonObject{{QStringLiteral("request_id"),
                                   command.value(QStringLiteral("request_id"))},
                                  {QStringLiteral("error"), QStringLiteral("success")},
                                  {QStringLiteral("data"), QStringLiteral("value of ") + name}};
            // Each answer goes out as its own compact line ending in a newline, as mpv writes
            // them.
            mpv.send(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
        }
        QVERIFY(waitFor([&] { return replies.size() == 3; }, 5000));
        QVERIFY(replies.value(QStringLiteral("a")).ok);
        QCOMPARE(replies.value(QStringLiteral("a")).data.toString(), QStringLiteral("value of a"));
        QVERIFY(!replies.value(QStringLiteral("b")).ok);
        QCOMPARE(replies.value(QStringLiteral("b")).error, QStringLiteral("property unavailable"));
        QCOMPARE(replies.value(QStringLiteral("c")).data.toString(), QStringLiteral("value of c"));
    }

    // Commands given before mpv's socket answers go out once it does, in order.
    void commandsWaitForTheConnection()
    {
        FakeMpv mpv;
        MpvIpc ipc;
        // Both calls come before connectTo, so MpvIpc has to hold them until the socket is open.
        ipc.command({QStringLiteral("set_property"), QStringLiteral("pause"), true});
        ipc.observe(QStringLiteral("time-pos"));
        ipc.connectTo(mpv.path());
        QVERIFY(mpv.accept());
        QList<QJsonObject> commands;
        QVERIFY(waitFor([&] { return (commands = mpv.commands()).size() == 2; }, 5000));
        QCOMPARE(commands.at(0).value(QStringLiteral("command")).toArray(),
                 (QJsonArray{QStringLiteral("set_property"), QStringLiteral("pause"), true}));
        QCOMPARE(commands.at(1).value(QStringLiteral("command")).toArray().at(0).toString(),
                 QStringLiteral("observe_property"));
        // The two commands must carry different request ids, so a reply can only reach one caller.
        QVERIFY(commands.at(0).value(QStringLiteral("request_id")) !=
                commands.at(1).value(QStringLiteral("request_id")));
    }

    // When mpv goes away, every caller still waiting hears so, once.
    void disconnectAnswersTheWaiting()
    {
        FakeMpv mpv;
        MpvIpc ipc;
        ipc.connectTo(mpv.path());
        QVERIFY(mpv.accept());
        QVERIFY(waitFor([&] { return ipc.isConnected(); }, 5000));
        QStringList errors;
        ipc.command({QStringLiteral("get_property"), QStringLiteral("pause")},
                    [&errors](const MpvReply& reply) { errors << reply.error; });
        QVERIFY(waitFor([&] { return mpv.commands().size() == 1; }, 5000));
        QSignalSpy gone(&ipc, &MpvIpc::disconnected);
        // abort drops the connection at once while the command is still unanswered.
        mpv.client->abort();
        QVERIFY(gone.wait(5000));
        // A short extra wait, so a second answer to the same caller would show up in the exact
        // comparison below.
        QTest::qWait(50);
        // The waiting callback gets an MpvReply whose error is the word disconnected, and only
        // once.
        QCOMPARE(errors, QStringList{QStringLiteral("disconnected")});
        QVERIFY(!ipc.isConnected());
    }
};

QTEST_GUILESS_MAIN(TestMpvIpc)
#include "tst_mpv_ipc.moc"
