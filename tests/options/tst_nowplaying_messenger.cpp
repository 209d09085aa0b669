#include "base/programstate.h"
#include "options/messengerintegration.h"
#include "options/nowplayingtext.h"
#include "options/recommendationrequest.h"
#include "support/fakebrowserpane.h"
#include "support/fakemessenger.h"
#include "support/fakes.h"

#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(QList<MessengerContact>)

namespace {

const QString kBase = QStringLiteral("http://icerik.test");
const QString kTurkishQuestion =
    QStringLiteral("Msn listenizde bulunan ve engelli olmayan kişilere\rtavsiye postası "
                   "gönderilecek. Onaylıyor musunuz?");
const QString kEnglishQuestion =
    QStringLiteral("Are you want to send a advice e-mail\r\n to your MSN friends ?");
const QString kThanks =
    QStringLiteral("Teşekkürker, tavsiye postalarınız\ren kısa sürede ulaştırılacaktır.");

// The main window's pieces around one integration object.
struct Fixture
{
    explicit Fixture(const QString& language = QStringLiteral("Turkish"), bool withMessenger = true)
    {
        state.language = language;
        state.country = QStringLiteral("Turkey");
        state.bases.content = kBase;
        auto msn = std::make_unique<FakeMessenger>();
        messenger = msn.get();
        integration = std::make_unique<MessengerIntegration>(
            state, &pane, boxes, windows, withMessenger ? std::move(msn) : nullptr);
        if (!withMessenger)
            messenger = nullptr;
    }

    ProgramState state;
    FakeBrowserPane pane{QStringLiteral("recommendPane")};
    FakeMessageBoxes boxes;
    FakeMessengerWindows windows;
    FakeMessenger* messenger = nullptr;
    std::unique_ptr<MessengerIntegration> integration;
};

QString textOf(const NowPlayingRecord& r)
{
    return QString(reinterpret_cast<const QChar*>(r.data.constData()), r.data.size() / 2);
}

} // namespace

class TestNowPlayingMessenger final : public QObject
{
    Q_OBJECT

private slots:
    // ---- delivery ----

    void everyWindowGetsTheSameRecord()
    {
        Fixture f;
        f.windows.handles = {0x1a2b, 0x3c4d};
        f.integration->publishCaption(QStringLiteral("Show TV"));
        QCOMPARE(f.windows.sent.size(), 2);
        QCOMPARE(f.windows.sent[0].window, 0x1a2b);
        QCOMPARE(f.windows.sent[1].window, 0x3c4d);
        QCOMPARE(f.windows.sent[0].record.data, f.windows.sent[1].record.data);
        QCOMPARE(f.windows.sent[0].record.byteCount, f.windows.sent[1].record.byteCount);
        QCOMPARE(f.windows.sent[1].record.id, 1351u);
        // The search starts before the first window and goes on after each one.
        QCOMPARE(f.windows.searches, (QList<MessengerWindows::Handle>{0, 0x1a2b, 0x3c4d}));
    }

    void noWindowSendsNothing()
    {
        Fixture f;
        f.integration->publishCaption(QStringLiteral("Show TV"));
        f.integration->clearNowPlaying();
        QVERIFY(f.windows.sent.isEmpty());
        QCOMPARE(f.windows.searches, (QList<MessengerWindows::Handle>{0, 0}));
    }

    void windowWithoutValidHandleIsSkipped()
    {
        Fixture f;
        f.windows.handles = {-5, 9};
        f.integration->clearNowPlaying();
        QCOMPARE(f.windows.sent.size(), 1);
        QCOMPARE(f.windows.sent[0].window, 9);
    }

    // What the three callers send, through the helpers they use.
    void callers_data()
    {
        QTest::addColumn<QString>("showNowPlaying");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("expected");
        const QString nul(QChar(u'\0'));
        QTest::newRow("setting on")
            << "1"
            << "Kanal D"
            << QStringLiteral("\\0Music\\01\\0{0} - {1}\\0Zavrek \\0Kanal D\\0\\0\\0") + nul;
        QTest::newRow("nothing chosen yet")
            << "1" << QStringLiteral("Lütfen, menülerden izlemek istediğiniz içeriği seçiniz")
            << QStringLiteral("\\0Music\\01\\0{0} - {1}\\0Zavrek \\0Lütfen, menülerden izlemek "
                              "istediğiniz içeriği seçiniz\\0\\0\\0") +
                   nul;
        QTest::newRow("setting off clears")
            << "0"
            << "Kanal D" << QStringLiteral("\\0Music\\00\\0\\0Zavrek \\0\\0\\0\\0") + nul;
        QTest::newRow("setting empty clears")
            << ""
            << "Kanal D" << QStringLiteral("\\0Music\\00\\0\\0Zavrek \\0\\0\\0\\0") + nul;
    }
    void callers()
    {
        QFETCH(QString, showNowPlaying);
        QFETCH(QString, caption);
        QFETCH(QString, expected);
        Fixture f;
        f.windows.handles = {1};
        f.state.showNowPlaying = showNowPlaying;
        f.integration->publishAccordingToSetting(caption);
        QCOMPARE(f.windows.sent.size(), 1);
        QCOMPARE(textOf(f.windows.sent[0].record), expected);
    }

    // ---- recommendation to contacts ----

    void recipients_data()
    {
        QTest::addColumn<QList<MessengerContact>>("contacts");
        QTest::addColumn<QString>("email");
        QTest::newRow("no contacts") << QList<MessengerContact>{} << "";
        QTest::newRow("only blocked")
            << QList<MessengerContact>{{"x@a.com", true}, {"y@a.com", true}} << "";
        QTest::newRow("one") << QList<MessengerContact>{{"ali@a.com", false}} << "ali@a.com;";
        QTest::newRow("blocked left out, order kept")
            << QList<MessengerContact>{{"c@a.com", false},
                                       {"blocked@a.com", true},
                                       {"a@a.com", false},
                                       {"b@a.com", false}}
            << "c@a.com;a@a.com;b@a.com;";
    }
    void recipients()
    {
        QFETCH(QList<MessengerContact>, contacts);
        QFETCH(QString, email);
        Fixture f;
        f.messenger->contacts = contacts;
        f.messenger->signinName = QStringLiteral("ben@a.com");
        f.integration->recommendToContacts();

        QCOMPARE(f.boxes.asked, QStringList{kTurkishQuestion});
        QVERIFY(f.boxes.shown.isEmpty());
        QCOMPARE(f.state.recommendIdle, false);
        QCOMPARE(f.pane.navigations(),
                 QStringList{kBase +
                             "/reklam/tavsiye.asp?from=prg&lng=Turkish&ulke=Turkey"
                             "&ad=ben@a.com&email=" +
                             email});
    }

    void answeringNoChangesNothing_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("question");
        QTest::newRow("turkish") << "Turkish" << kTurkishQuestion;
        QTest::newRow("english") << "English" << kEnglishQuestion;
        QTest::newRow("no language") << "" << kEnglishQuestion;
    }
    void answeringNoChangesNothing()
    {
        QFETCH(QString, language);
        QFETCH(QString, question);
        Fixture f(language);
        f.boxes.answer = false;
        f.messenger->contacts = {{"a@a.com", false}};
        f.integration->recommendToContacts();
        QCOMPARE(f.boxes.asked, QStringList{question});
        QVERIFY(f.boxes.shown.isEmpty());
        QVERIFY(f.state.recommendIdle);
        QVERIFY(f.pane.m_log.isEmpty());
        QVERIFY(f.messenger->reads.isEmpty());
    }

    void messengerFailure_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("withMessenger");
        QTest::addColumn<int>("contactsError");
        QTest::addColumn<int>("signinError");
        QTest::addColumn<QString>("message");
        const QString tr =
            QStringLiteral(":Bir hata oluştu ve gönderilemedi! (Messenger açık olmalıdır)");
        const QString en = QStringLiteral(":Error! (Msn Messenger must be online)");
        QTest::newRow("no messenger, turkish") << "Turkish" << false << 0 << 0 << "91" + tr;
        QTest::newRow("no messenger, english") << "English" << false << 0 << 0 << "91" + en;
        QTest::newRow("contacts unreadable, turkish")
            << "Turkish" << true << -2130705654 << 0 << "-2130705654" + tr;
        QTest::newRow("signed out, english") << "German" << true << 0 << 424 << "424" + en;
    }
    void messengerFailure()
    {
        QFETCH(QString, language);
        QFETCH(bool, withMessenger);
        QFETCH(int, contactsError);
        QFETCH(int, signinError);
        QFETCH(QString, message);
        Fixture f(language, withMessenger);
        if (f.messenger) {
            f.messenger->contactsError = contactsError;
            f.messenger->signinError = signinError;
        }
        f.integration->recommendToContacts();
        QCOMPARE(f.boxes.shown, QStringList{message});
        QCOMPARE(f.state.recommendIdle, false);
        QVERIFY(f.pane.navigations().isEmpty());

        // Still awaiting: the next empty status text of the pane thanks the user.
        f.pane.emitStatus(QString());
        QCOMPARE(f.boxes.shown, (QStringList{message, kThanks}));
    }

    void valuesCannotAddQueryKeys()
    {
        Fixture f;
        f.state.language = QStringLiteral("Turkish");
        f.messenger->signinName = QStringLiteral("me@a.com&email=x@evil.com");
        f.messenger->contacts = {{"a b@a.com#frag", false}, {"ç+1@a.com", false}};
        f.integration->recommendToContacts();
        const QString url = f.pane.lastNavigation();
        QCOMPARE(url, kBase + "/reklam/tavsiye.asp?from=prg&lng=Turkish&ulke=Turkey"
                              "&ad=me@a.com%26email%3Dx@evil.com"
                              "&email=a%20b@a.com%23frag;%C3%A7%2B1@a.com;");
        // Every value comes back whole from a standard query reader.
        const QUrlQuery query(QUrl(url).query());
        QCOMPARE(query.queryItemValue("ad", QUrl::FullyDecoded),
                 QStringLiteral("me@a.com&email=x@evil.com"));
        QCOMPARE(query.queryItemValue("email", QUrl::FullyDecoded),
                 QStringLiteral("a b@a.com#frag;ç+1@a.com;"));
        QCOMPARE(query.allQueryItemValues("email").size(), 1);
    }

    void newMessengerReplacesOld()
    {
        Fixture f;
        f.integration->setMessenger(nullptr);
        f.integration->recommendToContacts();
        QCOMPARE(f.boxes.shown.size(), 1);
        QVERIFY(f.boxes.shown[0].startsWith("91:"));
    }

    // ---- completion events of the recommendation pane ----

    // Events are "s:<text>" (status) or "t:<text>" (title), raised in order.
    void completion_data()
    {
        QTest::addColumn<bool>("idleBefore");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("thanks");
        QTest::addColumn<bool>("idleAfter");
        QTest::newRow("idle ignores empty status") << true << QStringList{"s:", "t:"} << 0 << true;
        QTest::newRow("awaiting, empty status thanks") << false << QStringList{"s:"} << 1 << false;
        QTest::newRow("awaiting, every empty status thanks again")
            << false << QStringList{"s:", "s:Bitti", "s:"} << 2 << false;
        QTest::newRow("empty title ends awaiting")
            << false << QStringList{"s:", "t:", "s:"} << 1 << true;
        QTest::newRow("non-empty texts ignored")
            << false << QStringList{"s:Yükleniyor", "t:Tavsiye", "s: "} << 0 << false;
        QTest::newRow("title first, then nothing")
            << false << QStringList{"t:", "s:", "t:"} << 0 << true;
    }
    void completion()
    {
        QFETCH(bool, idleBefore);
        QFETCH(QStringList, events);
        QFETCH(int, thanks);
        QFETCH(bool, idleAfter);
        Fixture f;
        f.state.recommendIdle = idleBefore;
        for (const QString& e : events) {
            if (e.startsWith("s:"))
                f.pane.emitStatus(e.mid(2));
            else
                f.pane.emitTitle(e.mid(2));
        }
        QCOMPARE(f.boxes.shown, QStringList(thanks, kThanks));
        QCOMPARE(f.state.recommendIdle, idleAfter);
        QVERIFY(f.pane.m_log.isEmpty());
    }

    void fullRoundTrip()
    {
        Fixture f(QStringLiteral("English"));
        f.state.country = QStringLiteral("Germany");
        f.messenger->contacts = {{"a@a.com", false}};
        f.integration->recommendToContacts();
        QCOMPARE(f.pane.lastNavigation(),
                 kBase + "/reklam/tavsiye.asp?from=prg&lng=English&ulke=Germany&ad=ben@example.com"
                         "&email=a@a.com;");
        f.pane.emitStatus(QString());
        f.pane.emitTitle(QString());
        f.pane.emitStatus(QString());
        QCOMPARE(f.boxes.shown, QStringList{kThanks});
        QVERIFY(f.state.recommendIdle);
    }
};

QTEST_GUILESS_MAIN(TestNowPlayingMessenger)
#include "tst_nowplaying_messenger.moc"
