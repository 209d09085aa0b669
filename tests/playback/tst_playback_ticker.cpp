/*
 * Tests TickerController against fakes. Status texts from a browser pane become a caption that is
 * typed out one character per timer step, plus a link that the label opens. Title texts become the
 * label colour. Rig builds the pane, view, external browser and timer factory before the
 * controller, then picks up the timer the controller made. Tests push texts through the pane and
 * advance typing only by calling fire() on that timer. Every test and data row builds its own Rig,
 * so no state carries over.
 */
#include "panes/tickercontroller.h"
#include "support/fakebrowserpane.h"
#include "support/fakepanetimer.h"
#include "support/fakeplaybackviews.h"
#include "support/fakes.h"

#include <QtTest>

namespace {

struct Rig
{
    // Members are built in declaration order, so the fakes exist before the controller takes them.
    // front() assumes the controller created a timer while being constructed; the first one
    // created is the one the tests drive.
    Rig() : controller(&pane, view, browser, timers.factory()) { timer = timers.created.front(); }

    // Lets the caption type itself to the end; returns the number of steps.
    int finishTyping()
    {
        int steps = 0;
        // A false return from fire() is taken to mean typing is over. The character typed during
        // emitStatus itself is not counted.
        while (timer->fire())
            ++steps;
        return steps;
    }

    FakeBrowserPane pane{QStringLiteral("tickerPane")};
    FakeTickerView view;
    FakeExternalBrowser browser;
    FakePaneTimers timers;
    TickerController controller;
    FakePaneTimer* timer = nullptr;
};

} // namespace

class TestPlaybackTicker : public QObject
{
    Q_OBJECT

private slots:
    void message_data();
    void message();
    void linkWithoutScheme_data();
    void linkWithoutScheme();
    void typesAtTheStatusTextsPace();
    void newMessageReplacesOneBeingTyped();
    void colour_data();
    void colour();
    void linkClickAndUnderline();
};

void TestPlaybackTicker::message_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("link");

    // Rows that expect these old values are statuses the controller ignores. This is different
    // from a message that clears the caption or link.
    const QString oldCaption = QStringLiteral("eski");
    const QString oldLink = QStringLiteral("http://old.test/");
    QTest::newRow("no link") << "msgYeni bolum yarinurl"
                             << "Yeni bolum yarin" << QString();
    QTest::newRow("url right after msg")
        << "msgurlhttp://x.test/a" << QString() << "http://x.test/a";
    // The text splits at the first url only, so a later url stays inside the link.
    QTest::newRow("first url splits") << "msgHaberurlhttp://x.test/?u=url"
                                      << "Haber"
                                      << "http://x.test/?u=url";
    // The split finds url anywhere, even inside a word: Curly gives caption C and link y braces.
    QTest::newRow("url inside a word") << "msgCurly braces"
                                       << "C"
                                       << "y braces";
    QTest::newRow("Turkish text") << "msgŞampiyonluk maçı bu akşamurlhttp://x.test/ş"
                                  << "Şampiyonluk maçı bu akşam"
                                  << "http://x.test/ş";
    QTest::newRow("msg without url shows all, no link") << "msgSadece metin"
                                                        << "Sadece metin" << QString();
    QTest::newRow("just msg") << "msg" << QString() << QString();
    // The msg prefix must be lowercase and at the very start of the status.
    QTest::newRow("Msg is not a message") << "Msgabcurlhttp://x.test/" << oldCaption << oldLink;
    QTest::newRow("link hover text is not a message")
        << "http://x.test/msg" << oldCaption << oldLink;
    QTest::newRow("empty status") << QString() << oldCaption << oldLink;
}

void TestPlaybackTicker::message()
{
    QFETCH(QString, status);
    QFETCH(QString, caption);
    QFETCH(QString, link);

    Rig rig;
    // A known caption and link are set first, so rows that should be ignored can be told apart
    // from rows that clear them.
    rig.pane.emitStatus(QStringLiteral("msgeskiurlhttp://old.test/"));
    rig.finishTyping();
    QCOMPARE(rig.view.caption, QStringLiteral("eski"));

    rig.pane.emitStatus(status);
    rig.finishTyping();
    QCOMPARE(rig.view.caption, caption);
    QCOMPARE(rig.controller.tickerLink(), link);
}

void TestPlaybackTicker::typesAtTheStatusTextsPace()
{
    Rig rig;
    const QString status = QStringLiteral("msgMerhabaurlhttp://x.test/");
    rig.pane.emitStatus(status);

    // The caption starts over empty and grows one character per 2 ms step.
    QCOMPARE(rig.view.caption, QStringLiteral("M"));
    QCOMPARE(rig.timer->interval, TickerController::StepMs);
    QVERIFY(rig.timer->fire());
    QCOMPARE(rig.view.caption, QStringLiteral("Me"));
    QVERIFY(rig.timer->fire());
    QCOMPARE(rig.view.caption, QStringLiteral("Mer"));

    // One step per character of the whole status text, link included.
    const int remaining = rig.finishTyping();
    // The status has 27 characters. M appears on emitStatus, two fires add e and r, and the
    // remaining 24 steps cover the rest. So msg and the link take steps too, although only Merhaba
    // shows.
    QCOMPARE(2 + remaining + 1, int(status.size()));
    QCOMPARE(rig.view.caption, QStringLiteral("Merhaba"));
    QVERIFY(!rig.controller.isTyping());
    // The label was updated only while characters came in.
    QCOMPARE(rig.view.captionUpdates, 1 + 7);
}

void TestPlaybackTicker::newMessageReplacesOneBeingTyped()
{
    Rig rig;
    rig.pane.emitStatus(QStringLiteral("msgBirinci haberurlhttp://one.test/"));
    // Two fires after the first character give Bir.
    rig.timer->fire();
    rig.timer->fire();
    QCOMPARE(rig.view.caption, QStringLiteral("Bir"));

    rig.pane.emitStatus(QStringLiteral("msgIkinciurl"));
    // The new status restarts typing at once with its first character, without waiting for the
    // timer.
    QCOMPARE(rig.view.caption, QStringLiteral("I"));
    rig.finishTyping();
    QCOMPARE(rig.view.caption, QStringLiteral("Ikinci"));
    // Replaced even though the new link is empty.
    QCOMPARE(rig.controller.tickerLink(), QString());
}

void TestPlaybackTicker::colour_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QColor>("colour");

    // A fresh rig's view already holds this colour, so rows that expect it are titles the
    // controller rejects.
    const QColor unchanged(0, 128, 0);
    QTest::newRow("orange") << "color255,128,0" << QColor(255, 128, 0);
    QTest::newRow("blue") << "color0,0,255" << QColor(0, 0, 255);
    // 300 is clamped to 255 here, while 40000 in a later row is rejected and leaves the colour
    // unchanged.
    QTest::newRow("above 255 counts as 255") << "color300,0,0" << QColor(255, 0, 0);
    QTest::newRow("blanks around numbers") << "color 10, 20 ,30 " << QColor(10, 20, 30);
    QTest::newRow("negative") << "color-1,0,0" << unchanged;
    QTest::newRow("one comma") << "color1,2" << unchanged;
    QTest::newRow("no comma") << "color" << unchanged;
    QTest::newRow("empty component") << "color1,,2" << unchanged;
    QTest::newRow("not a number") << "colorx,1,2" << unchanged;
    QTest::newRow("beyond 16 bits") << "color40000,0,0" << unchanged;
    QTest::newRow("four components") << "color1,2,3,4" << unchanged;
    QTest::newRow("capital C") << "Color1,2,3" << unchanged;
    QTest::newRow("page title") << "Zavrek altyazi" << unchanged;
}

void TestPlaybackTicker::colour()
{
    QFETCH(QString, title);
    QFETCH(QColor, colour);

    Rig rig;
    rig.pane.emitTitle(title);
    QCOMPARE(rig.view.colour, colour);
}

void TestPlaybackTicker::linkClickAndUnderline()
{
    Rig rig;
    // No link yet: nothing opens, nothing is underlined.
    rig.controller.onLabelClick();
    rig.controller.onLabelMouseMove();
    QVERIFY(rig.browser.opened.isEmpty());
    QVERIFY(!rig.view.underlined);

    rig.pane.emitStatus(QStringLiteral("msgFilm geceurlhttp://x.test/film?id=5"));
    rig.finishTyping();
    rig.controller.onLabelClick();
    QCOMPARE(rig.browser.opened, QStringList{"http://x.test/film?id=5"});
    rig.controller.onLabelMouseMove();
    QVERIFY(rig.view.underlined);

    // A message without a link: clicks do nothing, the underline stays for good.
    rig.pane.emitStatus(QStringLiteral("msgDuyuruurl"));
    rig.finishTyping();
    rig.controller.onLabelClick();
    rig.controller.onLabelMouseMove();
    QCOMPARE(rig.browser.opened.size(), 1);
    QVERIFY(rig.view.underlined);
}

void TestPlaybackTicker::linkWithoutScheme_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened"); // what reaches the browser; empty: nothing

    QTest::newRow("host only") << "www.example.com"
                               << "http://www.example.com";
    QTest::newRow("host and path") << "www.example.com/haber?id=3"
                                   << "http://www.example.com/haber?id=3";
    QTest::newRow("host and port") << "www.example.com:8080/a"
                                   << "http://www.example.com:8080/a";
    QTest::newRow("full address kept") << "https://www.example.com/a%20b"
                                       << "https://www.example.com/a%20b";
    QTest::newRow("script") << "javascript:alert(1)" << QString();
    QTest::newRow("local file") << "file:///etc/passwd" << QString();
    QTest::newRow("not a host") << "yarin" << QString();
}

void TestPlaybackTicker::linkWithoutScheme()
{
    QFETCH(QString, link);
    QFETCH(QString, opened);

    Rig rig;
    // The caption is Haber, and everything after url is the link.
    rig.pane.emitStatus(QStringLiteral("msgHaberurl") + link);
    rig.finishTyping();
    rig.controller.onLabelClick();
    // The fake browser records every request; it opens only what the real one would.
    QCOMPARE(rig.browser.opened.size(), 1);
    // Whether something opens is judged by ExternalBrowser::isOpenable on the requested address.
    // Rows with an empty opened column pass as long as that request is not openable.
    QCOMPARE(ExternalBrowser::isOpenable(rig.browser.opened.value(0)), !opened.isEmpty());
    // The exact address is compared only where something should open.
    if (!opened.isEmpty())
        QCOMPARE(rig.browser.opened.value(0), opened);
}

QTEST_GUILESS_MAIN(TestPlaybackTicker)
#include "tst_playback_ticker.moc"
