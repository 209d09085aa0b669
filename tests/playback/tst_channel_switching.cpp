#include "app/keyactions.h"
#include "app/keytable.h"
#include "base/mediareport.h"
#include "panes/pagerequest.h"
#include "playback/channelinfo.h"
#include "playback/channeloverlayview.h"
#include "playback/channelswitcher.h"
#include "playback/mediacontroller.h"
#include "support/fakebrowserpane.h"
#include "support/fakepanetimer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Records what is drawn over the picture, one line per call.
class FakeOverlay final : public ChannelOverlayView
{
public:
    void showEntry(const QString& digits, const QString& name) override
    {
        log << QStringLiteral("entry %1 %2").arg(digits, name).trimmed();
    }
    void showBanner(const ChannelInfo& info, bool details) override
    {
        log << QStringLiteral("banner%1 %2 %3")
                   .arg(details ? "+" : "")
                   .arg(info.number)
                   .arg(info.name);
    }
    void showMessage(const QString& text) override { log << QStringLiteral("message ") + text; }
    void hideOverlay() override { log << QStringLiteral("hide"); }
    QStringList log;
};

// The requests a script of PageRequest dispatches, as "event|op|field=value..."
// read back from the script text the way the page's engine would read it.
QJsonObject requestOf(const QString& script, QString* event = nullptr)
{
    const qsizetype start = script.indexOf(QLatin1Char('['));
    const qsizetype end = script.lastIndexOf(QLatin1Char(']'));
    if (start < 0 || end < start)
        return {};
    const QJsonArray args =
        QJsonDocument::fromJson(script.mid(start, end - start + 1).toUtf8()).array();
    if (event)
        *event = args.at(0).toString();
    return QJsonDocument::fromJson(args.at(1).toString().toUtf8()).object();
}

QString answer(const QJsonObject& body)
{
    return QStringLiteral("c") +
           QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QJsonObject describe(const QString& id, int number, const QString& name, double nowEnd = 0)
{
    return QJsonObject{{"op", "describe"}, {"id", id},         {"found", true}, {"number", number},
                       {"name", name},     {"list", "L"},      {"logo", ""},    {"now", "Haberler"},
                       {"nowStart", 0},    {"nowEnd", nowEnd}, {"next", "Film"}};
}

struct Rig
{
    FakeBrowserPane menu{QStringLiteral("menu")};
    FakeOverlay overlay;
    FakePaneTimers timers;
    ChannelSwitcher switcher{&menu, overlay, timers.factory()};
    FakeBrowserPane player{QStringLiteral("player")};
    MediaController media{&player};
    KeyActions keys{switcher, media, {}};

    // A key pressed in the main window with nothing focused, as the key table
    // gives it; whether it was used.
    bool press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        KeyTable::Situation now;
        now.typingNumber = switcher.isEntering();
        const auto action = KeyTable::playerAction(QKeyCombination(modifiers, Qt::Key(key)), now);
        return action && keys.perform(*action, QKeyCombination(modifiers, Qt::Key(key)));
    }

    FakePaneTimer* entryTimer() { return timers.created.at(0); }
    FakePaneTimer* overlayTimer() { return timers.created.at(1); }
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> out;
        for (const QString& script : menu.mediaScripts())
            out << requestOf(script);
        return out;
    }
    QJsonObject lastRequest() const
    {
        const auto all = requests();
        return all.isEmpty() ? QJsonObject() : all.constLast();
    }
    void select(const QString& id)
    {
        switcher.onSelection(QStringLiteral("id=%1*son#baslik=%1").arg(id));
    }
};

} // namespace

class TestChannelSwitching final : public QObject
{
    Q_OBJECT

private slots:
    void channelIdOfTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("id");
        QTest::newRow("channel") << "id=trt1*son#baslik=TRT 1"
                                 << "trt1";
        QTest::newRow("list channel") << "id=l1.abc-2*son"
                                      << "l1.abc-2";
        QTest::newRow("category") << "Radyo"
                                  << "";
        QTest::newRow("no end") << "id=trt1"
                                << "";
        QTest::newRow("empty id") << "id=*son"
                                  << "";
        QTest::newRow("id later") << "xid=trt1*son"
                                  << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void channelIdOfTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, id);
        QCOMPARE(ChannelSwitcher::channelId(title), id);
    }

    // Whatever the request holds, the page reads back exactly the JSON text sent.
    void requestScriptCarriesAnyText()
    {
        const QJsonObject body{{"op", "describe"},
                               {"id", QStringLiteral("a'b\"c\\d</script>\u2028e")}};
        QString event;
        QCOMPARE(requestOf(PageRequest::script(PageRequest::channelEvent, body), &event), body);
        QCOMPARE(event, QStringLiteral("zavrek-channel-request"));
    }

    void answerReports_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind"); // -1: not a report
        QTest::addColumn<bool>("supported");
        QTest::newRow("supports") << "s1" << int(MediaReport::Kind::Support) << true;
        QTest::newRow("does not") << "s0" << int(MediaReport::Kind::Support) << false;
        QTest::newRow("support junk") << "syes" << -1 << false;
        QTest::newRow("channel answer")
            << "c{\"op\":\"step\",\"id\":\"a\"}" << int(MediaReport::Kind::ChannelAnswer) << false;
        QTest::newRow("player answer")
            << "p{\"op\":\"ready\"}" << int(MediaReport::Kind::PlayerAnswer) << false;
        QTest::newRow("answer not an object") << "c[1]" << -1 << false;
        QTest::newRow("answer not json") << "c{op:" << -1 << false;
    }
    void answerReports()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(bool, supported);
        const auto report = MediaReport::parse(text);
        QCOMPARE(report.has_value(), kind >= 0);
        if (!report)
            return;
        QCOMPARE(int(report->kind), kind);
        QCOMPARE(report->supported, supported);
    }

    // The keys ask the menu page, naming the channel that plays.
    void keysAskThePage_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("value");
        QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << true << "step" << 1;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << true << "step" << -1;
        QTest::newRow("digit") << int(Qt::Key_7) << 0 << true << "lookup" << 7;
        QTest::newRow("keypad digit")
            << int(Qt::Key_4) << int(Qt::KeypadModifier) << true << "lookup" << 4;
        QTest::newRow("ctrl+l is not ours")
            << int(Qt::Key_L) << int(Qt::ControlModifier) << false << "" << 0;
        QTest::newRow("shift+page down")
            << int(Qt::Key_PageDown) << int(Qt::ShiftModifier) << false << "" << 0;
        QTest::newRow("enter without a number") << int(Qt::Key_Return) << 0 << false << "" << 0;
        QTest::newRow("escape without a number") << int(Qt::Key_Escape) << 0 << false << "" << 0;
        QTest::newRow("backspace without a number")
            << int(Qt::Key_Backspace) << 0 << false << "" << 0;
    }
    void keysAskThePage()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, used);
        QFETCH(QString, op);
        QFETCH(int, value);
        Rig rig;
        rig.menu.emitMediaReport(QStringLiteral("s1"));
        rig.select(QStringLiteral("trt1"));
        rig.menu.clearLog();
        QCOMPARE(rig.press(key, Qt::KeyboardModifiers(modifiers)), used);
        if (op.isEmpty()) {
            QVERIFY(rig.requests().isEmpty());
            return;
        }
        const QJsonObject request = rig.lastRequest();
        QCOMPARE(request.value("op").toString(), op);
        QCOMPARE(request.value("from").toString(), QStringLiteral("trt1"));
        QCOMPARE(request.value(op == "step" ? "delta" : "number").toInt(), value);
    }

    // A page without the meta: nothing is asked, and the user is told once.
    void unsupportedServerSaysSoOnce()
    {
        Rig rig;
        QVERIFY(rig.press(Qt::Key_PageDown, {}));
        QVERIFY(rig.overlay.log.isEmpty()); // the page is not read yet: nothing to say
        QSignalSpy availability(&rig.switcher, &ChannelSwitcher::availabilityChanged);
        rig.menu.emitMediaReport(QStringLiteral("s0"));
        QCOMPARE(availability.count(), 0);
        rig.press(Qt::Key_PageDown, {});
        rig.press(Qt::Key_3, {});
        rig.switcher.step(-1);
        QCOMPARE(rig.overlay.log, QStringList{QStringLiteral(
                                      "message Bu sunucu kanal değiştirmeyi desteklemiyor.")});
        QVERIFY(rig.requests().isEmpty());
        QVERIFY(!rig.switcher.isEntering());

        rig.menu.emitMediaReport(QStringLiteral("s1"));
        QCOMPARE(availability.count(), 1);
        QVERIFY(rig.switcher.canSwitch());
        rig.menu.emitMediaReport(QStringLiteral("s0"));
        QCOMPARE(availability.count(), 2);
        QVERIFY(!rig.switcher.canSwitch());
    }

    // Typing: the number with its channel's name, corrections, and the tune at
    // Enter or after the pause.
    void typedNumber_data()
    {
        QTest::addColumn<QString>("keys"); // digits, "<" Backspace, "!" Enter, "~" the pause
        QTest::addColumn<int>("tuned");    // 0: nothing tuned
        QTest::newRow("enter") << "12!" << 12;
        QTest::newRow("pause") << "12~" << 12;
        QTest::newRow("corrected") << "19<5!" << 15;
        QTest::newRow("erased to nothing") << "1<!" << 0;
        QTest::newRow("leading zero ignored") << "007!" << 7;
        QTest::newRow("five digits at most") << "1234567!" << 12345;
    }
    void typedNumber()
    {
        QFETCH(QString, keys);
        QFETCH(int, tuned);
        Rig rig;
        rig.menu.emitMediaReport(QStringLiteral("s1"));
        rig.select(QStringLiteral("a"));
        for (const QChar c : keys) {
            if (c.isDigit())
                QVERIFY(rig.press(Qt::Key_0 + c.digitValue(), {}));
            else if (c == u'<')
                rig.press(Qt::Key_Backspace, {});
            else if (c == u'!')
                rig.press(Qt::Key_Enter, Qt::KeypadModifier);
            else if (c == u'~') {
                QCOMPARE(rig.entryTimer()->interval, ChannelSwitcher::kEntryPauseMs);
                QVERIFY(rig.entryTimer()->fire());
            }
        }
        QVERIFY(!rig.switcher.isEntering());
        QVERIFY(!rig.entryTimer()->isActive());
        int tunes = 0;
        for (const QJsonObject& r : rig.requests())
            if (r.value("op") == QLatin1String("tune")) {
                ++tunes;
                QCOMPARE(r.value("number").toInt(), tuned);
                QCOMPARE(r.value("from").toString(), QStringLiteral("a"));
            }
        QCOMPARE(tunes, tuned ? 1 : 0);
    }

    void entryShowsTheNameOfTheTypedNumberOnly()
    {
        Rig rig;
        rig.menu.emitMediaReport(QStringLiteral("s1"));
        rig.press(Qt::Key_1, {});
        rig.press(Qt::Key_2, {});
        // The answer for "1" comes late: it names no longer what is typed.
        rig.menu.emitMediaReport(
            answer({{"op", "lookup"}, {"number", 1}, {"found", true}, {"name", "Bir"}}));
        rig.menu.emitMediaReport(
            answer({{"op", "lookup"}, {"number", 12}, {"found", true}, {"name", "On İki"}}));
        rig.menu.emitMediaReport(answer({{"op", "lookup"}, {"number", 12}, {"found", false}}));
        QCOMPARE(rig.overlay.log,
                 (QStringList{"entry 1", "entry 12", "entry 12 On İki", "entry 12"}));
        // Esc ends the entry and is used; the next Esc is the window's again.
        QVERIFY(rig.press(Qt::Key_Escape, {}));
        QCOMPARE(rig.overlay.log.constLast(), QStringLiteral("hide"));
        QVERIFY(!rig.press(Qt::Key_Escape, {}));
        for (const QJsonObject& r : rig.requests())
            QVERIFY(r.value("op") != QLatin1String("tune"));
    }

    // Every change brings the banner of the channel that now plays; an answer
    // about another channel is not shown.
    void bannerOnEveryChange()
    {
        Rig rig;
        QSignalSpy described(&rig.switcher, &ChannelSwitcher::described);
        rig.select(QStringLiteral("a")); // before the page is read: asked once it is
        QVERIFY(rig.requests().isEmpty());
        rig.menu.emitMediaReport(QStringLiteral("s1"));
        QCOMPARE(rig.lastRequest(), (QJsonObject{{"op", "describe"}, {"id", "a"}}));
        rig.select(QStringLiteral("b"));
        QCOMPARE(rig.lastRequest(), (QJsonObject{{"op", "describe"}, {"id", "b"}}));
        rig.menu.emitMediaReport(answer(describe("a", 1, "A")));
        QVERIFY(rig.overlay.log.isEmpty());
        rig.menu.emitMediaReport(answer(describe("b", 2, "B", 1.7e12)));
        QCOMPARE(rig.overlay.log, QStringList{"banner 2 B"});
        QCOMPARE(described.count(), 1);
        QCOMPARE(rig.switcher.current().nowEnd, qint64(1.7e12));
        QCOMPARE(rig.overlayTimer()->interval, ChannelSwitcher::kBannerMs);
        QVERIFY(rig.overlayTimer()->fire());
        QCOMPARE(rig.overlay.log.constLast(), QStringLiteral("hide"));

        // I: the banner again, with the player's figures asked for.
        QSignalSpy info(&rig.switcher, &ChannelSwitcher::infoRequested);
        QVERIFY(rig.press(Qt::Key_I, {}));
        QCOMPARE(rig.overlay.log.constLast(), QStringLiteral("banner+ 2 B"));
        QCOMPARE(info.count(), 1);
    }

    // L goes back to the channel watched before, by its number in its own list.
    void lastChannel()
    {
        Rig rig;
        rig.menu.emitMediaReport(QStringLiteral("s1"));
        rig.press(Qt::Key_L, {});
        QVERIFY(rig.requests().isEmpty()); // nothing watched before
        rig.select(QStringLiteral("x.a"));
        rig.menu.emitMediaReport(answer(describe("x.a", 41, "A")));
        rig.select(QStringLiteral("y.b"));
        rig.menu.emitMediaReport(answer(describe("y.b", 3, "B")));
        rig.press(Qt::Key_L, {});
        QCOMPARE(rig.lastRequest(), (QJsonObject{{"op", "tune"}, {"number", 41}, {"from", "x.a"}}));
        rig.select(QStringLiteral("x.a"));
        rig.menu.emitMediaReport(answer(describe("x.a", 41, "A")));
        rig.press(Qt::Key_L, {});
        QCOMPARE(rig.lastRequest(), (QJsonObject{{"op", "tune"}, {"number", 3}, {"from", "y.b"}}));
    }

    void tuneToNothingSaysSo()
    {
        Rig rig;
        rig.menu.emitMediaReport(QStringLiteral("s1"));
        rig.menu.emitMediaReport(answer({{"op", "tune"}, {"id", ""}}));
        rig.menu.emitMediaReport(answer({{"op", "step"}, {"id", "a"}}));
        QCOMPARE(rig.overlay.log, QStringList{"message Bu numarada kanal yok."});
    }

    // Answers from a page are anyone's text: bounded and checked.
    void describeAnswerIsChecked_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("number");
        QTest::newRow("good") << R"({"op":"describe","id":"a","found":true,"number":5})" << true
                              << 5;
        QTest::newRow("not found") << R"({"op":"describe","id":"a","found":false})" << false << 0;
        QTest::newRow("other op") << R"({"op":"lookup","id":"a","found":true})" << false << 0;
        QTest::newRow("no id") << R"({"op":"describe","found":true,"number":5})" << false << 0;
        QTest::newRow("number a text")
            << R"({"op":"describe","id":"a","found":true,"number":"5"})" << true << 0;
        QTest::newRow("negative number")
            << R"({"op":"describe","id":"a","found":true,"number":-3})" << true << 0;
        QTest::newRow("huge number")
            << R"({"op":"describe","id":"a","found":true,"number":1e300})" << true << 0;
    }
    void describeAnswerIsChecked()
    {
        QFETCH(QString, json);
        QFETCH(bool, valid);
        QFETCH(int, number);
        const ChannelInfo info =
            ChannelInfo::fromAnswer(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(info.isValid(), valid);
        QCOMPARE(info.number, number);
    }
};

QTEST_GUILESS_MAIN(TestChannelSwitching)
#include "tst_channel_switching.moc"
