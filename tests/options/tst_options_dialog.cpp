/*
 * Exercises OptionsDialogController against a fake view, a temporary program folder and service
 * callbacks that each append a fixed word to one shared log, so a test can compare the files
 * written, the view's fields and the exact order of main-window calls. Data-driven tests feed raw
 * settings.dat and newsarchive.dat bytes and check the parsed box states, skin index and history
 * lines. The save tests open first and then clear the log, so only the save's own calls are
 * compared. The last test plugs in a deferred history reader to check that lines arriving after a
 * delete, or after the controller is gone, are dropped.
 */
#include "base/programfolder.h"
#include "base/programstate.h"
#include "options/optionsdialogcontroller.h"
#include "support/fakebrowserpane.h"
#include "support/fakeoptionsdialogview.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <array>
#include <memory>

using Checks = std::array<int, 4>;
// Holds the four box states as the view stores them, 0 unticked, 1 ticked and 2 grayed, as the
// settings rows show; registering the type lets QFETCH carry it as a data column.
Q_DECLARE_METATYPE(Checks)

namespace {
// The caption the nowPlayingCaption service returns unless a test changes it; save rows expect it
// after "publish " when the messenger box is ticked.
const QString kCaption = QStringLiteral("Lütfen, menülerden izlemek istediğiniz içeriği seçiniz");
}

// The dialog's logic against a fake view, a temporary program folder and services
// that log what the main window is asked to do.
struct DialogFixture
{
    // Every callback only logs, so a test checks the whole sequence of main-window calls as one
    // QStringList; the lambdas capture this, so a fixture must not be copied or moved once built.
    DialogFixture()
    {
        // Language, country and the content base end up in the mail URL; the skin name "old" lets
        // the failed-save test see that state was left alone.
        state.language = QStringLiteral("Turkish");
        state.country = QStringLiteral("Turkey");
        state.bases.content = QStringLiteral("http://content.test");
        state.skinName = QStringLiteral("old");
        OptionsDialogServices s;
        s.stopBlinking = [this] { log << QStringLiteral("stopBlinking"); };
        // The caption is read at call time, so a test may set f.caption after construction; the
        // "nothing plays" save row sets it empty.
        s.nowPlayingCaption = [this] { return caption; };
        s.publishCaption = [this](const QString& c) { log << QStringLiteral("publish ") + c; };
        s.clearNowPlaying = [this] { log << QStringLiteral("clear"); };
        s.setAlwaysOnTop = [this](bool on) {
            log << (on ? QStringLiteral("topmost") : QStringLiteral("normal"));
        };
        // The skin name and close count are read when load runs, so "load skin=mavi closed=0"
        // proves that state.skinName was updated before load and that the view had not yet been
        // closed.
        s.load = [this] {
            log << QStringLiteral("load skin=") + state.skinName + QStringLiteral(" closed=") +
                       QString::number(view.closed);
        };
        s.recommendToContacts = [this] { log << QStringLiteral("recommendToContacts"); };
        // Built last, after the view, state, folder, boxes and pane it is handed, which it may use
        // for as long as the fixture lives.
        controller = std::make_unique<OptionsDialogController>(view, state, folder, boxes,
                                                               &recommendPane, std::move(s));
    }
    // A failing QVERIFY here returns from the helper only: the test is marked failed, but the
    // caller goes on.
    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(home.file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // mkpath also creates the "skin" parent on the first call.
    void makeSkins(const QStringList& names) const
    {
        for (const QString& n : names)
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral("skin/") + n));
    }

    // Declared before folder because folder is initialised from home.path() and members are
    // initialised in declaration order.
    TempHome home;
    ProgramFolder folder{home.path()};
    ProgramState state;
    FakeMessageBoxes boxes;
    FakeBrowserPane recommendPane{QStringLiteral("recommendPane")};
    FakeOptionsDialogView view;
    QStringList log;
    QString caption = kCaption;
    std::unique_ptr<OptionsDialogController> controller;
};

class TestOptionsDialog : public QObject
{
    Q_OBJECT

private slots:
    void openingStopsTheBlinkingFirst();
    void openingSetsBoxesAndSkinFromSettings_data();
    void openingSetsBoxesAndSkinFromSettings();
    void skinListHoldsTheSkinFoldersOnly();
    void historyLinesSortedAsTextWithTheLastSelected_data();
    void historyLinesSortedAsTextWithTheLastSelected();
    void selectingALineShowsItsText();
    void savingWritesAppliesAndCloses_data();
    void savingWritesAppliesAndCloses();
    void aFailedSettingsWriteIsReportedAndNothingApplied();
    void deletingTheHistory_data();
    void deletingTheHistory();
    void anUndeletableHistoryIsNotReportedAsDeleted();
    void messengerButtonCallsTheRecommendation();
    void placeholdersClearOnPressOnly_data();
    void placeholdersClearOnPressOnly();
    void sendingNavigatesClosesThePanelAndConfirms_data();
    void sendingNavigatesClosesThePanelAndConfirms();
    void mailPanelOpensAndCancels();
    void theHistoryArrivesLaterAndAnOutdatedOneIsDropped();
};

// With no files present, opening must reach the main window only through stopBlinking.
void TestOptionsDialog::openingStopsTheBlinkingFirst()
{
    DialogFixture f;
    f.controller->open();
    QCOMPARE(f.log, QStringList{"stopBlinking"});
}

void TestOptionsDialog::openingSetsBoxesAndSkinFromSettings_data()
{
    QTest::addColumn<QByteArray>("settings"); // empty: no file
    QTest::addColumn<Checks>("checks");
    QTest::addColumn<int>("skinIndex");

    // The fourth field 2 is a grayed box; "mavi" is index 1 because the skin list comes sorted as
    // kirmizi, mavi.
    QTest::newRow("all states, known skin")
        << QByteArray("\"1\",\"0\",\"1\",\"2\",\"mavi\"\r\n") << Checks{1, 0, 1, 2} << 1;
    // Unquoted fields are read the same way; "kirmizi" is index 0.
    QTest::newRow("unquoted") << QByteArray("1,1,0,0,kirmizi\r\n") << Checks{1, 1, 0, 0} << 0;
    // A skin name with no matching folder leaves the combo at -1 while the box states are still
    // applied.
    QTest::newRow("unknown skin selects nothing")
        << QByteArray("\"0\",\"0\",\"0\",\"1\",\"yesil\"\r\n") << Checks{0, 0, 0, 1} << -1;
    QTest::newRow("skin names are case-sensitive")
        << QByteArray("\"0\",\"0\",\"0\",\"0\",\"Mavi\"\r\n") << Checks{0, 0, 0, 0} << -1;
    QTest::newRow("no settings file") << QByteArray() << Checks{0, 0, 0, 0} << -1;
    // Worked case: "x" is not a number, and "5" and "-1" are out of the 0..2 range, so all three
    // become 0, while "1.0" is expected to read as 1.
    QTest::newRow("damaged fields default to unticked")
        << QByteArray("\"x\",\"5\",\"-1\",\"1.0\",\"mavi\"\r\n") << Checks{0, 0, 0, 1} << 1;
    // Missing fields count as unticked and a missing skin selects nothing.
    QTest::newRow("short record") << QByteArray("\"1\",\"1\"\r\n") << Checks{1, 1, 0, 0} << -1;
}

void TestOptionsDialog::openingSetsBoxesAndSkinFromSettings()
{
    QFETCH(QByteArray, settings);
    QFETCH(Checks, checks);
    QFETCH(int, skinIndex);
    DialogFixture f;
    // Created in the opposite order to the expected list, showing that the list is sorted rather
    // than taken in creation order.
    f.makeSkins({"mavi", "kirmizi"});
    if (!settings.isEmpty())
        f.writeFile(QStringLiteral("settings.dat"), settings);

    f.controller->open();

    QCOMPARE(f.view.checks, checks);
    QCOMPARE(f.view.skinNames, (QStringList{"kirmizi", "mavi"}));
    QCOMPARE(f.view.skinIndex, skinIndex);
}

// A file directly in skin/ and files inside a skin folder add no entries, and a folder name with a
// blank is kept whole.
void TestOptionsDialog::skinListHoldsTheSkinFoldersOnly()
{
    {
        DialogFixture f;
        f.makeSkins({"mavi", "koyu gri"});
        f.writeFile(QStringLiteral("skin/readme.txt"), "not a skin");
        f.writeFile(QStringLiteral("skin/mavi/back.gif"), "GIF89a");
        f.controller->open();
        QCOMPARE(f.view.skinNames, (QStringList{"koyu gri", "mavi"}));
    }
    {
        // Without a skin folder the list is empty and nothing is selected, rather than the open
        // failing.
        DialogFixture f; // no "skin" folder at all
        f.controller->open();
        QVERIFY(f.view.skinNames.isEmpty());
        QCOMPARE(f.view.skinIndex, -1);
    }
}

void TestOptionsDialog::historyLinesSortedAsTextWithTheLastSelected_data()
{
    QTest::addColumn<QByteArray>("archive"); // empty: no file
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("selectedText");

    // Worked case: "02.04..." sorts before "15.03..." because the strings compare character by
    // character from the day, so the file's first record ends up last and selected. Each line gets
    // a tab after the stamp and its blank.
    QTest::newRow("text order, not file order: the day comes first")
        << QByteArray("\"15.03.2008-16:56:55 older\"\r\n"
                      "\"02.04.2008-09:00:00 newer\"\r\n")
        << QStringList{"02.04.2008-09:00:00 \tnewer", "15.03.2008-16:56:55 \tolder"} << "older";
    // A record holding only the stamp still gives a line, with empty text.
    QTest::newRow("record of just the stamp") << QByteArray("\"15.03.2008-16:56:55 \"\r\n")
                                              << QStringList{"15.03.2008-16:56:55 \t"} << "";
    // Both "too short" and the empty line are shorter than a stamp and give no line.
    QTest::newRow("short records add no line")
        << QByteArray("\"too short\"\r\n\r\n\"01.01.2009-00:00:00 A\"\r\n")
        << QStringList{"01.01.2009-00:00:00 \tA"} << "A";
    // The text is not split at commas and markup is kept as is, both in the list and in the shown
    // text.
    QTest::newRow("comma and markup stay in the text")
        << QByteArray("\"01.01.2009-00:00:00 <b>Bir</b>, iki\"\r\n")
        << QStringList{"01.01.2009-00:00:00 \t<b>Bir</b>, iki"} << "<b>Bir</b>, iki";
    // The archive is read as UTF-8; the expected strings use QStringLiteral so that the non-ASCII
    // letters compare equal.
    QTest::newRow("UTF-8 text") << QByteArray("\"01.01.2009-00:00:00 Şimdi İstanbul'da\"\r\n")
                                << QStringList{QStringLiteral(
                                       "01.01.2009-00:00:00 \tŞimdi İstanbul'da")}
                                << QStringLiteral("Şimdi İstanbul'da");
    QTest::newRow("no archive") << QByteArray() << QStringList{} << "";
    // A run that stopped while appending left a record without its end; the
    // next run appended after it.
    QTest::newRow("cut record before a whole one")
        << QByteArray("\"01.01.2009-00:00:00 A\"\r\n\"02.01.2009-00:00:00 B cut"
                      "\"03.01.2009-00:00:00 C\"\r\n")
        << QStringList{"01.01.2009-00:00:00 \tA", "02.01.2009-00:00:00 \tB cut",
                       "03.01.2009-00:00:00 \tC"}
        << "C";
    // The next run ended the cut record's line, and stopped before its own record.
    QTest::newRow("cut record, then only the line end")
        << QByteArray("\"01.01.2009-00:00:00 A\"\r\n\"02.01.2009-00:00:00 B cut\r\n")
        << QStringList{"01.01.2009-00:00:00 \tA", "02.01.2009-00:00:00 \tB cut"} << "B cut";
    // A last record cut inside its stamp is dropped, so the selection falls back to the previous
    // whole one.
    QTest::newRow("cut last record") << QByteArray("\"01.01.2009-00:00:00 A\"\r\n\"02.01.20")
                                     << QStringList{"01.01.2009-00:00:00 \tA"} << "A";
    // Worked case: the quote before hi ends the first record, giving the text "say ", and the
    // leftover hi" now" yields no line.
    QTest::newRow("a quote inside a text is no record start")
        << QByteArray("\"01.01.2009-00:00:00 say \"hi\" now\"\r\n\"02.01.2009-00:00:00 B\"\r\n")
        << QStringList{"01.01.2009-00:00:00 \tsay ", "02.01.2009-00:00:00 \tB"} << "B";
}

void TestOptionsDialog::historyLinesSortedAsTextWithTheLastSelected()
{
    QFETCH(QByteArray, archive);
    QFETCH(QStringList, lines);
    QFETCH(QString, selectedText);
    DialogFixture f;
    if (!archive.isEmpty())
        f.writeFile(QStringLiteral("newsarchive.dat"), archive);

    f.controller->open();

    QCOMPARE(f.view.history, lines);
    // The selected row is always the last row, which is -1 when the list is empty.
    QCOMPARE(f.view.selectedRow, static_cast<int>(lines.size()) - 1);
    QCOMPARE(f.view.selectedText, selectedText);
}

void TestOptionsDialog::selectingALineShowsItsText()
{
    DialogFixture f;
    f.writeFile(QStringLiteral("newsarchive.dat"),
                "\"01.01.2009-00:00:00 first\"\r\n\"02.01.2009-00:00:00 second\"\r\n");
    f.controller->open();
    // Row 0 is the "first" record after sorting, since the 01.01 stamp sorts before 02.01.
    f.controller->historySelected(0);
    QCOMPARE(f.view.selectedText, QStringLiteral("first"));
    // An out-of-range row keeps whatever text was already shown.
    f.controller->historySelected(7); // out of range: unchanged
    QCOMPARE(f.view.selectedText, QStringLiteral("first"));
}

void TestOptionsDialog::savingWritesAppliesAndCloses_data()
{
    QTest::addColumn<Checks>("checks");
    QTest::addColumn<int>("skinIndex");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("showNowPlaying");
    QTest::addColumn<QString>("caption");

    // Box 2 ticked with a caption available publishes it; box 3 unticked asks for normal stacking;
    // and the chosen skin is stored before load runs.
    QTest::newRow("popups, messenger line, skin mavi")
        << Checks{1, 0, 1, 0} << 1 << QByteArray("\"1\",\"0\",\"1\",\"0\",\"mavi\"\r\n")
        << QStringList{"publish " + kCaption, "normal", "load skin=mavi closed=0"} << "1"
        << kCaption;
    // The box is still stored as ticked and showNowPlaying is "1", but an empty caption clears the
    // line instead of publishing it.
    QTest::newRow("messenger line while nothing plays")
        << Checks{1, 0, 1, 0} << 1 << QByteArray("\"1\",\"0\",\"1\",\"0\",\"mavi\"\r\n")
        << QStringList{"clear", "normal", "load skin=mavi closed=0"} << "1" << QString();
    // Box 3 ticked asks for topmost; skin index -1 writes an empty fifth field and loads with an
    // empty skin name.
    QTest::newRow("on top, no skin selected")
        << Checks{0, 1, 0, 1} << -1 << QByteArray("\"0\",\"1\",\"0\",\"1\",\"\"\r\n")
        << QStringList{"clear", "topmost", "load skin= closed=0"} << "0" << kCaption;
    // Worked case: box 2 grayed gives clear and showNowPlaying "0"; box 3 grayed makes no
    // setAlwaysOnTop call at all, so only two calls are logged.
    QTest::newRow("grayed boxes neither publish nor change the band")
        << Checks{2, 2, 2, 2} << 0 << QByteArray("\"2\",\"2\",\"2\",\"2\",\"kirmizi\"\r\n")
        << QStringList{"clear", "load skin=kirmizi closed=0"} << "0" << kCaption;
}

void TestOptionsDialog::savingWritesAppliesAndCloses()
{
    QFETCH(Checks, checks);
    QFETCH(int, skinIndex);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, calls);
    QFETCH(QString, showNowPlaying);
    QFETCH(QString, caption);
    DialogFixture f;
    f.caption = caption;
    f.makeSkins({"mavi", "kirmizi"});
    f.controller->open();
    // Drops the stopBlinking that open logged, so only the save's calls are compared.
    f.log.clear();
    f.view.checks = checks;
    f.view.skinIndex = skinIndex;

    f.controller->save();

    QCOMPARE(*readWholeFile(f.home.file(QStringLiteral("settings.dat"))), file);
    QCOMPARE(f.log, calls);
    QCOMPARE(f.state.showNowPlaying, showNowPlaying);
    // Together with "closed=0" in the load entry, this shows that the view is closed exactly once,
    // after load.
    QCOMPARE(f.view.closed, 1);
    QVERIFY(f.boxes.shown.isEmpty());
}

void TestOptionsDialog::aFailedSettingsWriteIsReportedAndNothingApplied()
{
    DialogFixture f;
    // A folder in the file's place: the write cannot succeed.
    QVERIFY(QDir(f.home.path()).mkdir(QStringLiteral("settings.dat")));
    f.controller->open();
    f.log.clear();
    f.view.checks = {1, 1, 1, 1};

    f.controller->save();

    // The only visible effect is the error box: no service is called and the dialog stays open.
    QCOMPARE(f.boxes.shown, QStringList{OptionsDialogController::settingsNotSavedText()});
    QVERIFY(f.log.isEmpty());
    QCOMPARE(f.view.closed, 0);
    // showNowPlaying and skinName keep their values, so state is changed only after the file was
    // written.
    QCOMPARE(f.state.showNowPlaying, QStringLiteral("0"));
    QCOMPARE(f.state.skinName, QStringLiteral("old"));
}

void TestOptionsDialog::deletingTheHistory_data()
{
    QTest::addColumn<bool>("archiveExists");
    QTest::newRow("archive present") << true;
    QTest::newRow("no archive") << false;
}

// Both rows expect the same confirmation and no question, whether or not the archive existed.
void TestOptionsDialog::deletingTheHistory()
{
    QFETCH(bool, archiveExists);
    DialogFixture f;
    if (archiveExists)
        f.writeFile(QStringLiteral("newsarchive.dat"), "\"01.01.2009-00:00:00 A\"\r\n");
    f.controller->open();

    f.controller->deleteHistory();

    QVERIFY(!QFile::exists(f.home.file(QStringLiteral("newsarchive.dat"))));
    QVERIFY(f.view.history.isEmpty());
    QVERIFY(f.view.selectedText.isEmpty());
    QCOMPARE(f.boxes.shown, QStringList{"İleti geçmişi tamamen silindi."});
    QVERIFY(f.boxes.asked.isEmpty());
}

void TestOptionsDialog::anUndeletableHistoryIsNotReportedAsDeleted()
{
    DialogFixture f;
    // A folder with content in the archive's place cannot be removed, not even by
    // the superuser.
    QVERIFY(QDir(f.home.path()).mkpath(QStringLiteral("newsarchive.dat/x")));
    f.controller->open();

    f.controller->deleteHistory();

    // The folder survives and the error text is shown instead of the confirmation.
    QVERIFY(QFileInfo::exists(f.home.file(QStringLiteral("newsarchive.dat"))));
    QCOMPARE(f.boxes.shown, QStringList{OptionsDialogController::historyNotDeletedText()});
}

void TestOptionsDialog::messengerButtonCallsTheRecommendation()
{
    DialogFixture f;
    // Works without open() and calls only the recommendToContacts service.
    f.controller->recommendToMessenger();
    QCOMPARE(f.log, QStringList{"recommendToContacts"});
}

void TestOptionsDialog::placeholdersClearOnPressOnly_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("sender");
    QTest::addColumn<QString>("after");
    // A placeholder is cleared only on an exact match; the trailing blank in a later row is enough
    // to keep the text.
    QTest::newRow("sender placeholder") << "Senin e-posta adresin" << true << "";
    QTest::newRow("typed sender stays") << "ali@example.com" << true << "ali@example.com";
    QTest::newRow("placeholder with a blank more stays")
        << "Senin e-posta adresin " << true << "Senin e-posta adresin ";
    QTest::newRow("recipients placeholder") << "Arkadaşının e-posta adresi" << false << "";
    QTest::newRow("emptied box stays empty") << "" << false << "";
    // Each box compares only with its own placeholder, so the sender text typed into the
    // recipients box stays.
    QTest::newRow("other box's placeholder stays")
        << "Senin e-posta adresin" << false << "Senin e-posta adresin";
}

void TestOptionsDialog::placeholdersClearOnPressOnly()
{
    QFETCH(QString, before);
    QFETCH(bool, sender);
    QFETCH(QString, after);
    DialogFixture f;
    if (sender) {
        f.view.sender = before;
        f.controller->senderPressed();
        QCOMPARE(f.view.sender, after);
        // Without any open() the untouched box is expected to already hold its placeholder.
        QCOMPARE(f.view.recipients, OptionsDialogController::recipientsPlaceholder());
    } else {
        f.view.recipients = before;
        f.controller->recipientsPressed();
        QCOMPARE(f.view.recipients, after);
        QCOMPARE(f.view.sender, OptionsDialogController::senderPlaceholder());
    }
}

void TestOptionsDialog::sendingNavigatesClosesThePanelAndConfirms_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("recipients");
    QTest::addColumn<QString>("expectedUrl"); // as the content server receives it

    // Worked case: the URL is the content base plus /reklam/tavsiye.asp, then from=prg, lng and
    // ulke from state, ad from the sender box and email from the recipients box, with @ and ; left
    // unencoded.
    QTest::newRow("typed addresses, several recipients")
        << "ali@example.com"
        << "veli@example.com;ayse@example.com"
        << "http://content.test/reklam/tavsiye.asp?from=prg&lng=Turkish&ulke=Turkey"
           "&ad=ali@example.com&email=veli@example.com;ayse@example.com";
    // The boxes' own texts go out as typed ones would, UTF-8 percent-encoded.
    QTest::newRow("untouched placeholders are sent")
        << QStringLiteral("Senin e-posta adresin") << QStringLiteral("Arkadaşının e-posta adresi")
        << "http://content.test/reklam/tavsiye.asp?from=prg&lng=Turkish&ulke=Turkey"
           "&ad=Senin%20e-posta%20adresin&email=Arkada%C5%9F%C4%B1n%C4%B1n%20e-posta%20adresi";
    // Empty boxes still send the ad and email keys, with empty values.
    QTest::newRow("empty boxes") << ""
                                 << ""
                                 << "http://content.test/reklam/tavsiye.asp?from=prg&lng=Turkish"
                                    "&ulke=Turkey&ad=&email=";
}

void TestOptionsDialog::sendingNavigatesClosesThePanelAndConfirms()
{
    QFETCH(QString, sender);
    QFETCH(QString, recipients);
    QFETCH(QString, expectedUrl);
    DialogFixture f;
    f.controller->openMailPanel();
    f.view.sender = sender;
    f.view.recipients = recipients;

    // Each send closes the panel; reopening and sending again must navigate and confirm a second
    // time.
    f.controller->sendMail();
    QVERIFY(!f.view.mailPanelOpen);
    f.controller->openMailPanel();
    f.controller->sendMail();

    QCOMPARE(f.recommendPane.m_log,
             (QStringList{"navigate " + expectedUrl, "navigate " + expectedUrl}));
    // A "\r" separates the two lines of the confirmation.
    const QString message = QStringLiteral("Tavsiye postası başarıyla gönderildi.\rGiden posta, "
                                           "'Önemsiz Postalar' klasörüne düşebilir, "
                                           "arkadaşınızı bilgilendirin!");
    QCOMPARE(f.boxes.shown, (QStringList{message, message}));
    // The typed texts stay, and the messenger flag is not this panel's business.
    QCOMPARE(f.view.sender, sender);
    QCOMPARE(f.view.recipients, recipients);
    // Sending by mail does not touch recommendIdle.
    QVERIFY(f.state.recommendIdle);
}

void TestOptionsDialog::mailPanelOpensAndCancels()
{
    DialogFixture f;
    f.controller->openMailPanel();
    QVERIFY(f.view.mailPanelOpen);
    f.view.sender = QStringLiteral("ali@example.com");
    f.controller->cancelMail();
    QVERIFY(!f.view.mailPanelOpen);
    QVERIFY(f.recommendPane.m_log.isEmpty());
    QVERIFY(f.boxes.shown.isEmpty());
    QCOMPARE(f.view.sender, QStringLiteral("ali@example.com"));
}

// The reader queues closures instead of answering, so the test decides when, and whether, the
// lines are delivered.
void TestOptionsDialog::theHistoryArrivesLaterAndAnOutdatedOneIsDropped()
{
    // A reader that answers only when the test says so, as the dialog's worker does.
    std::vector<std::function<void()>> pending;
    DialogFixture f;
    f.writeFile(QStringLiteral("newsarchive.dat"), "\"01.01.2009-00:00:00 A\"\r\n");
    // This second controller shares the fixture's view, so the fixture's own controller stays idle
    // and only this one's deliveries are checked.
    auto controller = std::make_unique<OptionsDialogController>(
        f.view, f.state, f.folder, f.boxes, &f.recommendPane, OptionsDialogServices{},
        [&](const QString& path, std::function<void(QStringList)> done) {
            // path and done are captured by value, so the closure can run after open returns and
            // even after the controller is destroyed.
            pending.push_back(
                [path, done] { done(OptionsDialogController::historyLinesOfFile(path)); });
        });

    controller->open();
    // Everything else is in place; the list is empty until the lines come.
    QVERIFY(controller->historyPending());
    QVERIFY(f.view.history.isEmpty());
    QCOMPARE(pending.size(), size_t(1));
    // Delivering the lines fills the list and selects the last one, just as a direct read would.
    pending.front()();
    QVERIFY(!controller->historyPending());
    QCOMPARE(f.view.history, QStringList{"01.01.2009-00:00:00 \tA"});
    QCOMPARE(f.view.selectedText, QStringLiteral("A"));

    // Deleted while being read again: the late lines do not bring it back.
    controller->open();
    controller->deleteHistory();
    pending.back()();
    QVERIFY(f.view.history.isEmpty());

    // Lines that arrive after the dialog is gone go nowhere.
    controller->open();
    controller.reset();
    f.view.history.clear();
    pending.back()();
    QVERIFY(f.view.history.isEmpty());
}

QTEST_GUILESS_MAIN(TestOptionsDialog)
#include "tst_options_dialog.moc"
