#include "base/programfolder.h"
#include "base/programstate.h"
#include "news/announcementpoller.h"
#include "options/optionsdialogcontroller.h"
#include "support/fakeannouncements.h"
#include "support/fakebrowserpane.h"
#include "support/fakepanetimer.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {
const QDateTime kFixedNow(QDate(2008, 3, 15), QTime(16, 56, 55));
const QString kBase = QStringLiteral("http://content.test");
} // namespace

// One poller against a fake pane, fake timers, a fixed clock and a temporary folder.
struct PollerFixture
{
    explicit PollerFixture(QChar dateSeparator = QLatin1Char('.'))
    {
        state.language = QStringLiteral("Turkish");
        state.bases.content = kBase;
        poller = std::make_unique<AnnouncementPoller>(
            state, folder, pane, icon, popups, timers.factory(), [this] { return now; },
            dateSeparator);
    }
    FakePaneTimer& pollTimer() const { return *timers.created.at(0); }
    FakePaneTimer& blinkTimer() const { return *timers.created.at(1); }

    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(home.file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    std::optional<QByteArray> file(const QString& name) const
    {
        return readWholeFile(home.file(name));
    }
    void allowPopups(const QByteArray& field1)
    {
        writeFile(QStringLiteral("settings.dat"),
                  "\"" + field1 + "\",\"1\",\"0\",\"0\",\"mavi\"\r\n");
    }
    // The texts of the archive records, stamps removed, in file order.
    QStringList archivedTexts() const
    {
        const auto bytes = file(QStringLiteral("newsarchive.dat"));
        if (!bytes)
            return {};
        QStringList texts;
        const QStringList records = QString::fromUtf8(*bytes).split(QStringLiteral("\r\n"));
        for (const QString& r : records) {
            if (r.isEmpty())
                continue;
            // '"' + 20-character stamp + text + '"'
            texts << r.mid(21, r.size() - 22);
        }
        return texts;
    }

    TempHome home;
    ProgramFolder folder{home.path()};
    ProgramState state;
    FakeBrowserPane pane{QStringLiteral("newsPane")};
    FakeAnnouncementIcon icon;
    FakeAnnouncementPopups popups;
    FakePaneTimers timers;
    QDateTime now = kFixedNow;
    std::unique_ptr<AnnouncementPoller> poller;
};

class TestNewsPoller : public QObject
{
    Q_OBJECT

private slots:
    void pollNavigatesToTheLanguagesPageWithAFreshTokenEveryTick_data();
    void pollNavigatesToTheLanguagesPageWithAFreshTokenEveryTick();
    void stopEndsThePoll();
    void pageItemsAgainstTheStoredAnnouncement_data();
    void pageItemsAgainstTheStoredAnnouncement();
    void everyCompletedNavigationIsExamined();
    void popupOnlyWhenTheFirstSettingIsOne_data();
    void popupOnlyWhenTheFirstSettingIsOne();
    void archiveRecordCarriesA20CharacterStamp_data();
    void archiveRecordCarriesA20CharacterStamp();
    void dateSeparatorFromTheShortDateFormat_data();
    void dateSeparatorFromTheShortDateFormat();
    void iconBlinksUntilStoppedAndARunningBlinkGoesOn();
    void unwritableFilesStillBlinkAndPopUp();
    void textIsStoredAsUtf8();
    void characterReferencesAreDecoded_data();
    void characterReferencesAreDecoded();
    void aFloodingPageYieldsAtMostTwentyNewPieces();
    void aCutArchiveRecordDoesNotSwallowTheNext();
};

void TestNewsPoller::pollNavigatesToTheLanguagesPageWithAFreshTokenEveryTick_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("Turkish") << "Turkish" << kBase + "/zavrek_tr_v3/duyuru_oku.asp?x=";
    QTest::newRow("English") << "English" << kBase + "/zavrek_eng_v3/duyuru_oku.asp?x=";
    QTest::newRow("other language") << "German" << kBase + "/zavrek_eng_v3/duyuru_oku.asp?x=";
}

void TestNewsPoller::pollNavigatesToTheLanguagesPageWithAFreshTokenEveryTick()
{
    QFETCH(QString, language);
    QFETCH(QString, prefix);
    PollerFixture f;
    f.state.language = language;
    QVERIFY(!f.poller->isPolling());
    f.poller->start();
    QCOMPARE(f.pollTimer().interval, 59000);

    for (int tick = 0; tick < 3; ++tick)
        QVERIFY(f.pollTimer().fire());
    QVERIFY(f.poller->isPolling());

    QCOMPARE(f.pane.m_log.size(), 3);
    QSet<QString> tokens;
    for (const QString& entry : f.pane.m_log) {
        QVERIFY2(entry.startsWith(QStringLiteral("navigate2 ") + prefix), qPrintable(entry));
        const QString token = entry.mid(QStringLiteral("navigate2 ").size() + prefix.size());
        QVERIFY(QRegularExpression(QStringLiteral("^[1-9][0-9]*$")).match(token).hasMatch());
        const int value = token.toInt();
        QVERIFY(value >= 1 && value <= 5000000);
        tokens << token;
    }
    QVERIFY2(tokens.size() >= 2, "each tick draws a fresh token");
}

void TestNewsPoller::stopEndsThePoll()
{
    PollerFixture f;
    f.poller->start();
    QVERIFY(f.pollTimer().fire());
    f.poller->stop();
    QVERIFY(!f.poller->isPolling());
    QVERIFY(!f.pollTimer().fire());
    QCOMPARE(f.pane.m_log.size(), 1);
}

void TestNewsPoller::pageItemsAgainstTheStoredAnnouncement_data()
{
    QTest::addColumn<QByteArray>("newsFile"); // empty: no file
    QTest::addColumn<std::optional<QString>>("body");
    QTest::addColumn<QStringList>("newItems");
    QTest::addColumn<QString>("storedAfter");

    const QByteArray storedA = "\"A\"\r\n";
    QTest::newRow("stored one again, empty tail skipped")
        << storedA << std::optional<QString>("A<BR>") << QStringList{} << "A";
    QTest::newRow("another one is new")
        << storedA << std::optional<QString>("B<BR>") << QStringList{"B"} << "B";
    QTest::newRow("stored one first hides all after it")
        << storedA << std::optional<QString>("A<BR>B<BR>") << QStringList{} << "A";
    QTest::newRow("stored one after a new one is new again")
        << storedA << std::optional<QString>("B<BR>A<BR>") << QStringList{"B", "A"} << "A";
    QTest::newRow("lower-case tag passes but does not split")
        << storedA << std::optional<QString>("A<br>") << QStringList{"A<br>"} << "A<br>";
    QTest::newRow("spaces trimmed, line break kept")
        << QByteArray() << std::optional<QString>("   A<BR>\n   ") << QStringList{"A", "\n"}
        << "\n";
    QTest::newRow("stored one first hides the line-break item too")
        << storedA << std::optional<QString>("A<BR>\n") << QStringList{} << "A";
    QTest::newRow("pieces keep their own spaces")
        << storedA << std::optional<QString>(" A <BR> B ") << QStringList{"A ", " B"} << " B";
    QTest::newRow("no tag at all")
        << QByteArray() << std::optional<QString>("A") << QStringList{} << "";
    QTest::newRow("empty body") << QByteArray() << std::optional<QString>("") << QStringList{}
                                << "";
    QTest::newRow("body unreadable") << storedA << std::optional<QString>() << QStringList{} << "A";
    QTest::newRow("no stored announcement: all new")
        << QByteArray() << std::optional<QString>("A<BR>B<BR>") << QStringList{"A", "B"} << "B";
    QTest::newRow("empty stored file: all new")
        << QByteArray("\r\n") << std::optional<QString>("A<BR>") << QStringList{"A"} << "A";
    QTest::newRow("quote in the text never reads back equal")
        << QByteArray("\"say \"hi\"\"\r\n") << std::optional<QString>("say \"hi\"<BR>")
        << QStringList{"say \"hi\""} << "say ";
    QTest::newRow("markup stays in the item")
        << storedA << std::optional<QString>("<b>Yeni</b> kanal<BR>")
        << QStringList{"<b>Yeni</b> kanal"} << "<b>Yeni</b> kanal";
    QTest::newRow("comparison is case-sensitive")
        << storedA << std::optional<QString>("a<BR>") << QStringList{"a"} << "a";
}

void TestNewsPoller::pageItemsAgainstTheStoredAnnouncement()
{
    QFETCH(QByteArray, newsFile);
    QFETCH(std::optional<QString>, body);
    QFETCH(QStringList, newItems);
    QFETCH(QString, storedAfter);

    PollerFixture f;
    f.allowPopups("1");
    if (!newsFile.isEmpty())
        f.writeFile(QStringLiteral("news.dat"), newsFile);

    f.poller->examineBody(body);

    QCOMPARE(f.archivedTexts(), newItems);
    QCOMPARE(AnnouncementPoller::storedAnnouncement(f.folder), storedAfter);
    QCOMPARE(f.poller->isBlinking(), !newItems.isEmpty());
    QStringList expectedPopups;
    for (const QString& item : newItems)
        expectedPopups << QStringLiteral("delay 10000") << QStringLiteral("popup ") + item;
    QCOMPARE(f.popups.calls, expectedPopups);
    if (!newItems.isEmpty()) {
        // "news.dat" holds only the last new item as its one record.
        QCOMPARE(*f.file(QStringLiteral("news.dat")), "\"" + newItems.last().toUtf8() + "\"\r\n");
    }

    // The same page again: a page whose stored item comes last keeps repeating.
    f.popups.calls.clear();
    f.poller->examineBody(body);
    const bool repeats =
        newItems.size() > 1 || (newItems.size() == 1 && newItems[0] != storedAfter);
    QCOMPARE(f.archivedTexts().size(), newItems.size() * (repeats ? 2 : 1));
}

void TestNewsPoller::everyCompletedNavigationIsExamined()
{
    PollerFixture f;
    f.pane.setBody(QStringLiteral("B<BR>"));
    f.pane.emitComplete(QStringLiteral("about:blank"));
    QCOMPARE(f.archivedTexts(), QStringList{"B"});
    f.pane.setBody(QStringLiteral("C<BR>"));
    f.pane.emitComplete(kBase + "/zavrek_tr_v3/duyuru_oku.asp?x=12");
    QCOMPARE(f.archivedTexts(), (QStringList{"B", "C"}));
}

void TestNewsPoller::popupOnlyWhenTheFirstSettingIsOne_data()
{
    QTest::addColumn<QByteArray>("settings"); // empty: no file
    QTest::addColumn<bool>("popup");
    QTest::newRow("1") << QByteArray("\"1\",\"0\",\"0\",\"0\",\"mavi\"\r\n") << true;
    QTest::newRow("unquoted 1") << QByteArray("1,0,0,0,mavi\r\n") << true;
    QTest::newRow("0") << QByteArray("\"0\",\"1\",\"1\",\"1\",\"mavi\"\r\n") << false;
    QTest::newRow("grayed 2") << QByteArray("\"2\",\"1\",\"0\",\"0\",\"\"\r\n") << false;
    QTest::newRow("not a number") << QByteArray("\"x\",\"1\"\r\n") << false;
    QTest::newRow("no settings file") << QByteArray() << false;
}

void TestNewsPoller::popupOnlyWhenTheFirstSettingIsOne()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, popup);
    PollerFixture f;
    if (!settings.isEmpty())
        f.writeFile(QStringLiteral("settings.dat"), settings);
    // Nothing stored yet: nothing to show again.
    QVERIFY(!f.poller->showNewestAgain());
    QVERIFY(f.popups.calls.isEmpty());

    f.poller->examineBody(QStringLiteral("B<BR>C<BR>"));

    const QStringList expected =
        popup ? QStringList{"delay 10000", "popup B", "delay 10000", "popup C"} : QStringList{};
    QCOMPARE(f.popups.calls, expected);
    // Icon and files do not depend on the popup setting.
    QVERIFY(f.poller->isBlinking());
    QCOMPARE(f.archivedTexts(), (QStringList{"B", "C"}));
    QCOMPARE(AnnouncementPoller::storedAnnouncement(f.folder), QStringLiteral("C"));

    // F7: the newest once more, under the same setting and for as long.
    f.popups.calls.clear();
    QCOMPARE(f.poller->showNewestAgain(), popup);
    QCOMPARE(f.popups.calls, popup ? (QStringList{"delay 10000", "popup C"}) : QStringList{});
}

void TestNewsPoller::archiveRecordCarriesA20CharacterStamp_data()
{
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("full stop") << QChar('.') << kFixedNow
                               << QByteArray("\"15.03.2008-16:56:55 B\"\r\n");
    QTest::newRow("slash") << QChar('/') << kFixedNow
                           << QByteArray("\"15/03/2008-16:56:55 B\"\r\n");
    QTest::newRow("small numbers padded")
        << QChar('.') << QDateTime(QDate(2009, 1, 2), QTime(3, 4, 5))
        << QByteArray("\"02.01.2009-03:04:05 B\"\r\n");
    QTest::newRow("midnight is 00") << QChar('.') << QDateTime(QDate(2010, 12, 31), QTime(0, 0, 0))
                                    << QByteArray("\"31.12.2010-00:00:00 B\"\r\n");
}

void TestNewsPoller::archiveRecordCarriesA20CharacterStamp()
{
    QFETCH(QChar, separator);
    QFETCH(QDateTime, when);
    QFETCH(QByteArray, record);
    PollerFixture f(separator);
    f.now = when;
    f.writeFile(QStringLiteral("newsarchive.dat"), "\"01.01.2008-00:00:01 old\"\r\n");

    f.poller->examineBody(QStringLiteral("B<BR>"));

    // Appended after what was there.
    QCOMPARE(*f.file(QStringLiteral("newsarchive.dat")),
             "\"01.01.2008-00:00:01 old\"\r\n" + record);
    QCOMPARE(AnnouncementPoller::archiveStamp(when, separator).size(), 20);
}

void TestNewsPoller::dateSeparatorFromTheShortDateFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QChar>("separator");
    QTest::newRow("Turkish") << "d.MM.yyyy" << QChar('.');
    QTest::newRow("German") << "dd.MM.yy" << QChar('.');
    QTest::newRow("US") << "M/d/yy" << QChar('/');
    QTest::newRow("British") << "dd/MM/yyyy" << QChar('/');
    QTest::newRow("ISO falls back to slash") << "yyyy-MM-dd" << QChar('/');
    QTest::newRow("empty") << "" << QChar('/');
}

void TestNewsPoller::dateSeparatorFromTheShortDateFormat()
{
    QFETCH(QString, format);
    QFETCH(QChar, separator);
    QCOMPARE(AnnouncementPoller::dateSeparatorOf(format), separator);
}

void TestNewsPoller::iconBlinksUntilStoppedAndARunningBlinkGoesOn()
{
    PollerFixture f;
    QVERIFY(!f.poller->isBlinking());
    f.poller->examineBody(QStringLiteral("B<BR>"));
    QVERIFY(f.poller->isBlinking());
    QCOMPARE(f.blinkTimer().interval, 500);
    QCOMPARE(f.blinkTimer().starts, 1);

    QVERIFY(f.blinkTimer().fire());
    QVERIFY(f.icon.visible);
    QVERIFY(f.blinkTimer().fire());
    QVERIFY(!f.icon.visible);
    QVERIFY(f.icon.shown);
    QVERIFY(f.blinkTimer().fire());
    QVERIFY(f.icon.visible);

    // Another new announcement while blinking does not restart the rhythm.
    const int startsBefore = f.blinkTimer().starts;
    f.poller->examineBody(QStringLiteral("C<BR>"));
    QCOMPARE(f.blinkTimer().starts, startsBefore);

    f.poller->stopBlinking();
    QVERIFY(!f.poller->isBlinking());
    QVERIFY(!f.icon.visible);
    QVERIFY(!f.icon.shown);
    QVERIFY(!f.blinkTimer().fire());

    // The next new one starts it again.
    f.poller->examineBody(QStringLiteral("D<BR>"));
    QVERIFY(f.poller->isBlinking());
}

void TestNewsPoller::unwritableFilesStillBlinkAndPopUp()
{
    PollerFixture f;
    f.allowPopups("1");
    // Folders where the files should be: neither can be read or written.
    QVERIFY(QDir(f.home.path()).mkdir(QStringLiteral("news.dat")));
    QVERIFY(QDir(f.home.path()).mkdir(QStringLiteral("newsarchive.dat")));

    f.poller->examineBody(QStringLiteral("B<BR>"));
    f.poller->examineBody(QStringLiteral("B<BR>"));

    // Nothing could be stored, so the same item is new each time.
    QCOMPARE(f.popups.calls, (QStringList{"delay 10000", "popup B", "delay 10000", "popup B"}));
    QVERIFY(f.poller->isBlinking());
}

void TestNewsPoller::textIsStoredAsUtf8()
{
    PollerFixture f;
    const QString text = QStringLiteral("Yeni kanal: İstanbul'dan canlı yayın, şimdi");
    f.poller->examineBody(text + QStringLiteral("<BR>"));
    QCOMPARE(*f.file(QStringLiteral("news.dat")), "\"" + text.toUtf8() + "\"\r\n");
    QCOMPARE(f.archivedTexts(), QStringList{text});
    // Read back equal: no second record for the same page.
    f.poller->examineBody(text + QStringLiteral("<BR>"));
    QCOMPARE(f.archivedTexts(), QStringList{text});
}

void TestNewsPoller::characterReferencesAreDecoded_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("item"); // as compared, stored, archived and shown

    QTest::newRow("ampersand") << "Tom &amp; Jerry<BR>"
                               << "Tom & Jerry";
    QTest::newRow("angle brackets") << "1 &lt; 2 &gt; 0<BR>"
                                    << "1 < 2 > 0";
    QTest::newRow("non-breaking space") << "a&nbsp;b<BR>" << QStringLiteral("a\u00A0b");
    QTest::newRow("numbered") << "&#350;ok &#x15F;ey<BR>" << QStringLiteral("Şok şey");
    QTest::newRow("outside the basic plane") << "&#x1F600;<BR>" << QStringLiteral("\U0001F600");
    QTest::newRow("decoded once only") << "&amp;amp;<BR>"
                                       << "&amp;";
    QTest::newRow("unknown name kept") << "&copy2; &bogus;<BR>"
                                       << "&copy2; &bogus;";
    QTest::newRow("bare ampersand kept") << "A & B<BR>"
                                         << "A & B";
    QTest::newRow("invalid number kept") << "&#xD800; &#0; &#zz;<BR>"
                                         << "&#xD800; &#0; &#zz;";
    // A number is digits only: no blank, sign or second prefix, as in HTML.
    QTest::newRow("number with blank or sign kept") << "&# 7; &#+65; &#x 41; &#x+41;<BR>"
                                                    << "&# 7; &#+65; &#x 41; &#x+41;";
    QTest::newRow("encoded tag does not split") << "x&lt;BR&gt;y<BR>"
                                                << "x<BR>y";
}

void TestNewsPoller::characterReferencesAreDecoded()
{
    QFETCH(QString, body);
    QFETCH(QString, item);

    PollerFixture f;
    f.allowPopups("1");
    f.poller->examineBody(body);
    QCOMPARE(f.popups.calls, (QStringList{"delay 10000", "popup " + item}));
    QCOMPARE(AnnouncementPoller::storedAnnouncement(f.folder), item);
    QCOMPARE(f.archivedTexts(), QStringList{item});

    // The decoded text is what the next examination compares with: nothing new.
    f.popups.calls.clear();
    f.poller->examineBody(body);
    QVERIFY(f.popups.calls.isEmpty());
    QCOMPARE(f.archivedTexts().size(), 1);
}

void TestNewsPoller::aFloodingPageYieldsAtMostTwentyNewPieces()
{
    PollerFixture f;
    f.allowPopups("1");
    QString body;
    for (int i = 1; i <= 3000; ++i)
        body += QStringLiteral("Duyuru %1<BR>").arg(i);

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("more than 20 new .*2980 more")));
    f.poller->examineBody(body);

    QStringList first20;
    for (int i = 1; i <= 20; ++i)
        first20 << QStringLiteral("Duyuru %1").arg(i);
    QCOMPARE(f.archivedTexts(), first20);
    QCOMPARE(f.popups.calls.count(QStringLiteral("delay 10000")), 20);
    QCOMPARE(f.popups.calls.last(), QStringLiteral("popup Duyuru 20"));
    QCOMPARE(AnnouncementPoller::storedAnnouncement(f.folder), QStringLiteral("Duyuru 20"));
}

void TestNewsPoller::aCutArchiveRecordDoesNotSwallowTheNext()
{
    // An earlier run stopped in the middle of writing its second record.
    PollerFixture f;
    f.writeFile(QStringLiteral("newsarchive.dat"),
                "\"01.03.2008-10:00:00 Bir\"\r\n\"02.03.2008-10:00:00 Yar");
    f.poller->examineBody(QStringLiteral("Yeni<BR>"));

    const auto bytes = f.file(QStringLiteral("newsarchive.dat"));
    QVERIFY(bytes);
    // Everything stays; the new record follows whole on a line of its own.
    QCOMPARE(*bytes, QByteArray("\"01.03.2008-10:00:00 Bir\"\r\n\"02.03.2008-10:00:00 Yar\r\n"
                                "\"15.03.2008-16:56:55 Yeni\"\r\n"));
    const QStringList lines = OptionsDialogController::historyLinesFrom(QString::fromUtf8(*bytes));
    QCOMPARE(lines, (QStringList{"01.03.2008-10:00:00 \tBir", "02.03.2008-10:00:00 \tYar",
                                 "15.03.2008-16:56:55 \tYeni"}));

    // A file cut after its last record's carriage return is completed the same way.
    PollerFixture g;
    g.writeFile(QStringLiteral("newsarchive.dat"), "\"01.03.2008-10:00:00 Bir\"\r");
    g.poller->examineBody(QStringLiteral("Yeni<BR>"));
    QCOMPARE(*g.file(QStringLiteral("newsarchive.dat")),
             QByteArray("\"01.03.2008-10:00:00 Bir\"\r\n\"15.03.2008-16:56:55 Yeni\"\r\n"));
}

QTEST_GUILESS_MAIN(TestNewsPoller)
#include "tst_news_poller.moc"
