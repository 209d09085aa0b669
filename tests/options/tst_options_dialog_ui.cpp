/*
 * Drives the real OptionsDialog through OptionsDialogLauncher with fake message boxes, a fake
 * browser pane and service callbacks that log to m_log. init() builds a fresh temporary home with
 * two skins, a settings record and a two-line archive, then opens the dialog and waits both for it
 * to be exposed and for the worker-thread history read to finish, so each test starts from a
 * filled dialog. Tests check geometry converted from fixed units, the Turkish texts, switching
 * panels by mouse, the tri-state boxes, themed drawing and saving. cleanup() destroys the launcher
 * and runs deferred deletes, so no dialog carries over to the next test.
 */
#include "app/ui/themewindowlook.h"
#include "base/programfolder.h"
#include "base/programstate.h"
#include "options/ui/optionsdialog.h"
#include "options/ui/optionsdialoglauncher.h"
#include "support/fakebrowserpane.h"
#include "support/fakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The real dialog on the test's X server, opened the way the main window opens it.
class TestOptionsDialogUi : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test slot; since one test object serves all slots, each member is rebuilt
    // or reset here.
    void init();
    void cleanup();
    void opensFilledWithItsControlsInPlace();
    void showsTheTurkishTexts();
    void mailPanelByMouse();
    void grayedBoxIsTickedByAClick();
    void themedGrayedBoxIsDrawnApart_data();
    void themedGrayedBoxIsDrawnApart();
    void savingWritesTheFileAndUnloads();
    void openingTwiceKeepsOneDialogAndTheIconStopsBlinking();
    void aLongHistoryShowsTheSelectedLastLine();

private:
    void write(const QString& name, const QByteArray& bytes);
    void shot(const QString& name);

    // Held by pointer so that init can replace them; m_folder is built on m_home's path, so m_home
    // must outlive it.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<ProgramFolder> m_folder;
    ProgramState m_state;
    FakeMessageBoxes m_boxes;
    std::unique_ptr<FakeBrowserPane> m_recommendPane;
    QStringList m_log;
    // Declared last, so it is destroyed first and the dialog goes before the objects it was given;
    // cleanup also resets it explicitly.
    std::unique_ptr<OptionsDialogLauncher> m_launcher;
};

void TestOptionsDialogUi::write(const QString& name, const QByteArray& bytes)
{
    QFile f(m_home->file(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void TestOptionsDialogUi::init()
{
    m_home = std::make_unique<TempHome>();
    m_folder = std::make_unique<ProgramFolder>(m_home->path());
    // Assigning a default-constructed value drops whatever the previous test left behind, for
    // example a skin name stored by a save.
    m_state = ProgramState();
    m_state.language = QStringLiteral("Turkish");
    m_state.country = QStringLiteral("Turkey");
    m_state.bases.content = QStringLiteral("http://content.test");
    m_boxes = FakeMessageBoxes();
    m_recommendPane = std::make_unique<FakeBrowserPane>(QStringLiteral("recommendPane"));
    m_log.clear();
    QDir(m_home->path()).mkpath(QStringLiteral("skin/mavi"));
    QDir(m_home->path()).mkpath(QStringLiteral("skin/kirmizi"));
    // Boxes 0 and 2 ticked, box 3 grayed, and skin "mavi": the states that
    // opensFilledWithItsControlsInPlace expects.
    write(QStringLiteral("settings.dat"), "\"1\",\"0\",\"1\",\"2\",\"mavi\"\r\n");
    // The newer record comes second in the file but sorts first by text, so the older one ends up
    // last and selected.
    write(QStringLiteral("newsarchive.dat"),
          "\"15.03.2008-16:56:55 Yeni kanal: TRT Haber canlı yayında\"\r\n"
          "\"02.04.2008-09:00:00 Bu akşam maç var\"\r\n");

    OptionsDialogServices s;
    s.stopBlinking = [this] { m_log << QStringLiteral("stopBlinking"); };
    // A fixed caption, so that a save with box 2 ticked logs "publish TRT 1".
    s.nowPlayingCaption = [] { return QStringLiteral("TRT 1"); };
    s.publishCaption = [this](const QString& c) { m_log << QStringLiteral("publish ") + c; };
    s.clearNowPlaying = [this] { m_log << QStringLiteral("clear"); };
    s.setAlwaysOnTop = [this](bool on) {
        m_log << (on ? QStringLiteral("topmost") : QStringLiteral("normal"));
    };
    s.load = [this] { m_log << QStringLiteral("load"); };
    s.recommendToContacts = [this] { m_log << QStringLiteral("recommendToContacts"); };
    m_launcher = std::make_unique<OptionsDialogLauncher>(m_state, *m_folder, m_boxes,
                                                         m_recommendPane.get(), std::move(s));
    // QTRY_VERIFY keeps spinning the event loop until the worker's lines have arrived or its
    // timeout runs out.
    m_launcher->open();
    QVERIFY(m_launcher->dialog());
    QVERIFY(QTest::qWaitForWindowExposed(m_launcher->dialog()));
    // The history is read on a worker thread.
    QTRY_VERIFY(!m_launcher->dialog()->historyPending());

    // Each test gets a picture of the freshly opened dialog, named after the test function.
    shot(QString::fromLatin1(QTest::currentTestFunction()));
}

// With ZAVREK_SHOT_DIR set, saves a picture of the dialog for a person to look at.
void TestOptionsDialogUi::shot(const QString& name)
{
    // An unset or empty variable means no picture is saved.
    const QString shots = qEnvironmentVariable("ZAVREK_SHOT_DIR");
    if (!shots.isEmpty() && m_launcher->dialog())
        m_launcher->dialog()->grab().save(shots + QLatin1Char('/') + name + QLatin1String(".png"));
}

void TestOptionsDialogUi::cleanup()
{
    m_launcher.reset();
    // Processes pending deleteLater calls, so the dialog is really destroyed before the next init.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestOptionsDialogUi::opensFilledWithItsControlsInPlace()
{
    OptionsDialog* d = m_launcher->dialog();
    QVERIFY(d->isVisible());
    QVERIFY(!d->isModal());
    QCOMPARE(d->windowTitle(), QStringLiteral("Seçenekler"));
    // The sizes are given in units that toPixelsX and toPixelsY convert; equal minimum and maximum
    // sizes mean the dialog cannot be resized.
    QCOMPARE(d->size(), QSize(d->toPixelsX(7410), d->toPixelsY(6015)));
    QCOMPARE(d->minimumSize(), d->maximumSize());
    QVERIFY(d->windowFlags().testFlag(Qt::Tool));
    QVERIFY(!d->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!d->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Centred on the screen.
    const QRect screen = d->screen()->availableGeometry();
    // Only the horizontal centre is compared, with two pixels of slack.
    QVERIFY(qAbs(d->frameGeometry().center().x() - screen.center().x()) <= 2);

    QCOMPARE(d->saveButton()->geometry(),
             QRect(d->toPixelsX(4320), d->toPixelsY(1980), d->toPixelsX(2955), d->toPixelsY(555)));
    QCOMPARE(d->historyList()->geometry(),
             QRect(d->toPixelsX(120), d->toPixelsY(240), d->toPixelsX(6915), d->toPixelsY(1815)));
    // The history list's parent widget is the group frame that holds it, placed below the other
    // groups.
    QCOMPARE(d->historyList()->parentWidget()->geometry(),
             QRect(d->toPixelsX(120), d->toPixelsY(2580), d->toPixelsX(7155), d->toPixelsY(2535)));
    QVERIFY(d->saveButton()->font().bold());
    QVERIFY(!d->check(0)->font().bold());

    QCOMPARE(d->skinCombo()->count(), 2);
    QCOMPARE(d->skinCombo()->currentText(), QStringLiteral("mavi"));
    QCOMPARE(d->check(0)->checkState(), Qt::Checked);
    QCOMPARE(d->check(1)->checkState(), Qt::Unchecked);
    QCOMPARE(d->check(2)->checkState(), Qt::Checked);
    QCOMPARE(d->check(3)->checkState(), Qt::PartiallyChecked);

    // Row 0 is the newer line by text order, and row 1, the last, is selected, so the older
    // record's text is shown.
    QCOMPARE(d->historyCount(), 2);
    QCOMPARE(d->historyLine(0), QStringLiteral("02.04.2008-09:00:00 \tBu akşam maç var"));
    QCOMPARE(d->currentHistoryRow(), 1);
    QCOMPARE(d->historyText()->toPlainText(),
             QStringLiteral("Yeni kanal: TRT Haber canlı yayında"));

    // Clicking a line shows its text.
    const QRect first = d->historyList()->visualRect(d->historyList()->model()->index(0, 0));
    // Clicks at the centre of row 0's visual rectangle, in viewport coordinates.
    QTest::mouseClick(d->historyList()->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(d->historyText()->toPlainText(), QStringLiteral("Bu akşam maç var"));

    QVERIFY(d->sharePanel()->isVisible());
    QVERIFY(!d->mailPanel()->isVisible());
    // Opening logged only stopBlinking: nothing was saved or applied.
    QCOMPARE(m_log, QStringList{"stopBlinking"});
}

void TestOptionsDialogUi::showsTheTurkishTexts()
{
    OptionsDialog* d = m_launcher->dialog();
    QStringList groups;
    for (QGroupBox* g : d->findChildren<QGroupBox*>())
        groups << g->title();
    // QVERIFY2 passes the missing title as its message, so a failure names the text that was not
    // found.
    for (const char* title : {"İletiler", "Paylaş", "Arkadaşına Tavsiye Et", "İleti Geçmişi"})
        QVERIFY2(groups.contains(QString::fromUtf8(title)), title);
    QStringList texts;
    for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
        texts << b->text();
    for (QLabel* l : d->findChildren<QLabel*>())
        texts << l->text();
    for (const char* text :
         {"Form Görünümü:", "Duyuru Olduğunda İleti Göster", "İletile Aldığımda Ses Çal",
          "Ne İzlediğimi/Dinlediğimi MSN'de Göster", "Her Zaman Üstte Kal",
          "MSN Listene Tavsiye Et", "Bir Arkadaşına Tavsiye Et", "KAYDET",
          "İletileri Geçmişini Sil", "Gönder", "İptal"})
        QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
    QCOMPARE(d->senderEdit()->text(), QStringLiteral("Senin e-posta adresin"));
    QCOMPARE(d->recipientEdit()->text(), QStringLiteral("Arkadaşının e-posta adresi"));
    QCOMPARE(d->recipientEdit()->toolTip(),
             QStringLiteral("Birden fazla kişiye göndermek için e-posta "
                            "adresleri arasına \";\" işareti kullan"));
}

void TestOptionsDialogUi::mailPanelByMouse()
{
    OptionsDialog* d = m_launcher->dialog();
    QTest::mouseClick(d->recommendByMailButton(), Qt::LeftButton);
    QVERIFY(d->mailPanel()->isVisible());
    QVERIFY(!d->sharePanel()->isVisible());
    QCOMPARE(d->mailPanel()->pos(), QPoint(d->toPixelsX(4320), d->toPixelsY(120)));

    // Keyboard focus leaves the placeholder; a press clears it.
    d->recipientEdit()->setFocus(Qt::TabFocusReason);
    QCOMPARE(d->recipientEdit()->text(), QStringLiteral("Arkadaşının e-posta adresi"));
    QTest::mouseClick(d->senderEdit(), Qt::LeftButton);
    QCOMPARE(d->senderEdit()->text(), QString());
    QTest::keyClicks(d->senderEdit(), QStringLiteral("ali@example.com"));
    QTest::mouseClick(d->senderEdit(), Qt::LeftButton);
    QCOMPARE(d->senderEdit()->text(), QStringLiteral("ali@example.com"));
    QTest::mouseClick(d->recipientEdit(), Qt::LeftButton);
    QTest::keyClicks(d->recipientEdit(), QStringLiteral("veli@example.com;ayse@example.com"));

    shot(QStringLiteral("mailPanelOpen"));
    QTest::mouseClick(d->sendMailButton(), Qt::LeftButton);
    // The URL is built from init's state and the two typed addresses, and the send shows exactly
    // one confirmation box.
    QCOMPARE(m_recommendPane->navigations(),
             QStringList{"http://content.test/reklam/tavsiye.asp?from=prg&lng=Turkish&ulke=Turkey"
                         "&ad=ali@example.com&email=veli@example.com;ayse@example.com"});
    QCOMPARE(m_boxes.shown.size(), 1);
    QVERIFY(!d->mailPanel()->isVisible());
    QVERIFY(d->sharePanel()->isVisible());

    // Reopening the panel keeps the typed sender; cancelling navigates nowhere, so the count stays
    // at one.
    QTest::mouseClick(d->recommendByMailButton(), Qt::LeftButton);
    QCOMPARE(d->senderEdit()->text(), QStringLiteral("ali@example.com"));
    QTest::mouseClick(d->cancelMailButton(), Qt::LeftButton);
    QVERIFY(!d->mailPanel()->isVisible());
    QCOMPARE(m_recommendPane->navigations().size(), 1);
}

void TestOptionsDialogUi::grayedBoxIsTickedByAClick()
{
    OptionsDialog* d = m_launcher->dialog();
    // Starts grayed as read from settings.dat; a click moves it to ticked, and later clicks only
    // toggle between unticked and ticked, so a click never returns it to grayed.
    QCOMPARE(d->checkState(3), 2);
    QTest::mouseClick(d->check(3), Qt::LeftButton);
    QCOMPARE(d->checkState(3), 1);
    QTest::mouseClick(d->check(3), Qt::LeftButton);
    QCOMPARE(d->checkState(3), 0);
    QTest::mouseClick(d->check(3), Qt::LeftButton);
    QCOMPARE(d->checkState(3), 1);
}

void TestOptionsDialogUi::themedGrayedBoxIsDrawnApart_data()
{
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("saturation");
    // Each row passes one hue and saturation pair to applyThemeLook.
    QTest::newRow("the skin's blue, dark") << 0 << 100;
    QTest::newRow("turned to yellow, light") << 2100 << 100;
    QTest::newRow("no colour") << 0 << 0;
}

// Dressed in a colour theme, a grayed box looks like neither an unticked nor a
// ticked one.
void TestOptionsDialogUi::themedGrayedBoxIsDrawnApart()
{
    QFETCH(int, hue);
    QFETCH(int, saturation);
    OptionsDialog* d = m_launcher->dialog();
    applyThemeLook(d, hue, saturation);
    QCheckBox* box = d->check(3);
    QCOMPARE(box->checkState(), Qt::PartiallyChecked);
    const QImage grayed = box->grab().toImage();
    box->setCheckState(Qt::Unchecked);
    const QImage unticked = box->grab().toImage();
    box->setCheckState(Qt::Checked);
    const QImage ticked = box->grab().toImage();
    // The baseline: if ticked and unticked drew alike, the two comparisons below would prove
    // nothing.
    QVERIFY(unticked != ticked);
    QVERIFY2(grayed != unticked, "a grayed box is drawn as an unticked one");
    QVERIFY2(grayed != ticked, "a grayed box is drawn as a ticked one");
}

void TestOptionsDialogUi::savingWritesTheFileAndUnloads()
{
    OptionsDialog* d = m_launcher->dialog();
    // Box 1 goes from unticked to ticked, so the expected record has "1" in its second field,
    // while the grayed box 3 keeps "2".
    QTest::mouseClick(d->check(1), Qt::LeftButton);
    d->skinCombo()->setCurrentIndex(d->skinCombo()->findText(QStringLiteral("kirmizi")));
    m_log.clear();

    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    // Saving deletes the dialog with deleteLater; running deferred deletes lets dialog() return
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(*readWholeFile(m_home->file(QStringLiteral("settings.dat"))),
             QByteArray("\"1\",\"1\",\"1\",\"2\",\"kirmizi\"\r\n"));
    // Publishing follows from box 2 being ticked; no stacking call is logged because box 3 stays
    // grayed.
    QCOMPARE(m_log, (QStringList{"publish TRT 1", "load"}));
    QCOMPARE(m_state.skinName, QStringLiteral("kirmizi"));
    QVERIFY(!m_launcher->dialog());
}

void TestOptionsDialogUi::openingTwiceKeepsOneDialogAndTheIconStopsBlinking()
{
    OptionsDialog* d = m_launcher->dialog();
    d->check(0)->setCheckState(Qt::Unchecked);
    m_log.clear();
    // A second open reuses the existing dialog, logs nothing and does not reload it; only
    // openFromIcon stops the blinking.
    m_launcher->open();
    QCOMPARE(m_launcher->dialog(), d);
    QVERIFY(m_log.isEmpty());
    // The box keeps what the user did: the dialog was not loaded again.
    QCOMPARE(d->check(0)->checkState(), Qt::Unchecked);
    m_launcher->openFromIcon();
    QCOMPARE(m_log, QStringList{"stopBlinking"});

    // Closing without saving leaves settings.dat either absent or holding init's record.
    m_launcher->closeDialog();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_launcher->dialog());
    QVERIFY(!QFile::exists(m_home->file(QStringLiteral("settings.dat"))) ||
            *readWholeFile(m_home->file(QStringLiteral("settings.dat"))) ==
                "\"1\",\"0\",\"1\",\"2\",\"mavi\"\r\n");
}

void TestOptionsDialogUi::aLongHistoryShowsTheSelectedLastLine()
{
    // Closes init's dialog first, so that the next open reads the archive written below.
    m_launcher->closeDialog();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QByteArray archive;
    // Days are zero-padded from 01 to 28, so text order matches day order and row 27 holds "duyuru
    // 28".
    for (int day = 1; day <= 28; ++day)
        archive += QStringLiteral("\"%1.02.2009-12:00:00 duyuru %1\"\r\n")
                       .arg(day, 2, 10, QLatin1Char('0'))
                       .toUtf8();
    write(QStringLiteral("newsarchive.dat"), archive);

    m_launcher->open();
    OptionsDialog* d = m_launcher->dialog();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QTRY_COMPARE(d->historyCount(), 28);
    QCOMPARE(d->currentHistoryRow(), 27);
    QCOMPARE(d->historyText()->toPlainText(), QStringLiteral("duyuru 28"));
    const QRect last = d->historyList()->visualRect(d->historyList()->model()->index(27, 0));
    // The selected last line has been scrolled into the visible part of the list.
    QVERIFY(d->historyList()->viewport()->rect().contains(last));
}

QTEST_MAIN(TestOptionsDialogUi)
#include "tst_options_dialog_ui.moc"
