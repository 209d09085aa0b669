#include "popups/popup.h"
#include "popups/popuphost.h"
#include "popups/popupstack.h"
#include "popups/ui/popupsystem.h"
#include "popups/ui/popupwindow.h"
#include "popups/ui/qtpopupdesktop.h"
#include "support/fakes.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTest>

#include <memory>

namespace {

// A window filled and laid out the way the item does it, for a 96 dpi screen.
std::unique_ptr<PopupWindow> makeWindow(const QImage& logo = QImage())
{
    auto w = std::make_unique<PopupWindow>(15.0, 15.0);
    w->setDirection(0);
    w->setOuterWidth(2500);
    w->setOuterHeight(1900);
    w->setCaption(QStringLiteral("Zavrek"), 0);
    w->setMessage(QStringLiteral("Yeni duyuru: bu akşam canlı yayın"), 0, false);
    w->setLogo(logo);
    w->setProgressBarVisible(true);
    w->setProgressBarTag(QStringLiteral("True"));
    w->resizeControls(1900, 2500);
    w->setLeft(300 * 15);
    w->setTop(200 * 15);
    w->alignHolder();
    w->showNoActivate();
    w->showTopMost();
    return w;
}

// A short silent WAV file (8 kHz, 8 bit, mono).
void writeWav(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QDataStream s(&f);
    s.setByteOrder(QDataStream::LittleEndian);
    const quint32 samples = 800;
    s.writeRawData("RIFF", 4);
    s << quint32(36 + samples);
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(8000) << quint16(1)
      << quint16(8);
    s.writeRawData("data", 4);
    s << samples;
    for (quint32 i = 0; i < samples; ++i)
        s << quint8(128);
}

} // namespace

class TestPopupWindowUi : public QObject
{
    Q_OBJECT

private slots:
    void windowStaysOutOfTheWay();
    void closeButtonPicturesAndClick();
    void clicksOnTheParts_data();
    void clicksOnTheParts();
    void dragDisconnects();
    void closingAlwaysReported();
    void holderDocksToTheMovingEdge_data();
    void holderDocksToTheMovingEdge();
    void anExistingSoundIsStarted();
    void aMissingSoundIsSilent();
    void addPopupTwiceSlidesInStaysAndOut();
};

void TestPopupWindowUi::windowStaysOutOfTheWay()
{
    auto w = makeWindow();
    QTRY_VERIFY(w->isVisible());
    const Qt::WindowFlags f = w->windowFlags();
    QVERIFY(f & Qt::FramelessWindowHint);
    QVERIFY(f & Qt::WindowStaysOnTopHint);
    QVERIFY(f & Qt::WindowDoesNotAcceptFocus);
    QVERIFY((f & Qt::WindowType_Mask) == Qt::Tool);
    QVERIFY(!w->isActiveWindow());
    QCOMPARE(w->geometry(), QRect(300, 200, 167, 127));
    QVERIFY(w->handle() != 0);
    QVERIFY(w->setTranslucency(128));
    QCOMPARE(qRound(w->windowOpacity() * 255), 128);
    // Collapsed, the window is unmapped but still counts as shown.
    w->moveTo(300 * 15, 200 * 15, 2500, 0);
    QVERIFY(w->isShown());
    QVERIFY(!w->isVisible());
    w->moveTo(300 * 15, 200 * 15, 2500, 900);
    QVERIFY(w->isVisible());
    QCOMPARE(w->geometry().height(), 60);
}

void TestPopupWindowUi::closeButtonPicturesAndClick()
{
    auto w = makeWindow();
    QTRY_VERIFY(w->isVisible());
    QSignalSpy closing(w.get(), &PopupWindow::closing);
    const QPoint close = w->pxRect(w->layout().close).center();
    QVERIFY(!w->closeButtonPressed());
    QTest::mousePress(w->holder(), Qt::LeftButton, {}, close);
    QVERIFY(w->closeButtonPressed());
    // Released elsewhere: the normal picture comes back and nothing closes.
    QTest::mouseRelease(w->holder(), Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(!w->closeButtonPressed());
    QCOMPARE(closing.count(), 0);
    QTest::mouseClick(w->holder(), Qt::LeftButton, {}, close);
    QCOMPARE(closing.count(), 1);
    QVERIFY(!w->isVisible());
}

void TestPopupWindowUi::clicksOnTheParts_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("graceful");
    QTest::addColumn<int>("closings");

    QTest::newRow("message") << "message" << 1 << 0 << 0;
    QTest::newRow("holder background") << "background" << 0 << 1 << 0;
    QTest::newRow("caption") << "caption" << 0 << 0 << 0;
    QTest::newRow("logo") << "logo" << 0 << 0 << 0;
    QTest::newRow("progress bar") << "bar" << 0 << 0 << 0;
}

void TestPopupWindowUi::clicksOnTheParts()
{
    QFETCH(QString, part);
    QFETCH(int, clicks);
    QFETCH(int, graceful);
    QFETCH(int, closings);

    QImage logo(16, 16, QImage::Format_ARGB32);
    logo.fill(Qt::blue);
    auto w = makeWindow(logo);
    QTRY_VERIFY(w->isVisible());
    QSignalSpy click(w.get(), &PopupWindow::clicked);
    QSignalSpy grace(w.get(), &PopupWindow::closeGracefullyRequested);
    QSignalSpy closing(w.get(), &PopupWindow::closing);
    const PopupLayout& l = w->layout();
    if (part == QLatin1String("message"))
        QTest::mouseClick(w->messageLabel(), Qt::LeftButton, {}, QPoint(5, 5));
    else if (part == QLatin1String("bar"))
        QTest::mouseClick(w->progressBar(), Qt::LeftButton, {}, QPoint(5, 5));
    else if (part == QLatin1String("caption"))
        QTest::mouseClick(w->holder(), Qt::LeftButton, {}, w->pxRect(l.caption).center());
    else if (part == QLatin1String("logo"))
        QTest::mouseClick(w->holder(), Qt::LeftButton, {}, w->pxRect(l.logo).center());
    else
        QTest::mouseClick(w->holder(), Qt::LeftButton, {}, QPoint(4, 100));
    QCOMPARE(click.count(), clicks);
    QCOMPARE(grace.count(), graceful);
    QCOMPARE(closing.count(), closings);
}

void TestPopupWindowUi::dragDisconnects()
{
    auto w = makeWindow();
    QTRY_VERIFY(w->isVisible());
    QVERIFY(!w->dragged());
    QTest::mousePress(w->holder(), Qt::LeftButton, {}, QPoint(4, 100));
    QTest::mouseMove(w->holder(), QPoint(40, 100));
    QVERIFY(w->dragged());
    QTest::mouseRelease(w->holder(), Qt::LeftButton, {}, QPoint(40, 100));
}

void TestPopupWindowUi::closingAlwaysReported()
{
    // A popup still waiting for room was never shown; closing it is still reported.
    {
        PopupWindow hidden(15.0, 15.0);
        QSignalSpy closing(&hidden, &PopupWindow::closing);
        hidden.closeWindow();
        QCOMPARE(closing.count(), 1);
        hidden.closeWindow();
        QCOMPARE(closing.count(), 1);
    }
    // A press on the bare window surface, outside the content, closes at once.
    auto w = makeWindow();
    w->moveTo(300 * 15, 200 * 15, 2500, 2400); // taller than the content
    QTRY_VERIFY(w->isVisible());
    QSignalSpy closing(w.get(), &PopupWindow::closing);
    QVERIFY(w->holder()->geometry().bottom() < 150);
    QTest::mousePress(w.get(), Qt::LeftButton, {}, QPoint(80, 150));
    QCOMPARE(closing.count(), 1);
    QVERIFY(!w->isVisible());
}

void TestPopupWindowUi::holderDocksToTheMovingEdge_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QRect>("holder");
    // The window at 60 of its 127 pixels height (or 80 of 167 width).
    QTest::newRow("up: top edge") << 0 << QRect(0, 0, 167, 127);
    QTest::newRow("down: bottom edge") << 1 << QRect(0, 60 - 127, 167, 127);
    QTest::newRow("left: left edge") << 2 << QRect(0, 0, 167, 127);
    QTest::newRow("right: right edge") << 3 << QRect(80 - 167, 0, 167, 127);
}

void TestPopupWindowUi::holderDocksToTheMovingEdge()
{
    QFETCH(int, direction);
    QFETCH(QRect, holder);
    PopupWindow w(15.0, 15.0);
    w.setDirection(direction);
    w.setOuterWidth(2500);
    w.setOuterHeight(1905);
    w.resizeControls(1905, 2505);
    w.alignHolder();
    w.showNoActivate();
    if (direction < 2)
        w.moveTo(0, 0, 2505, 900);
    else
        w.moveTo(0, 0, 1200, 1905);
    QCOMPARE(w.holder()->geometry(), holder);
}

void TestPopupWindowUi::anExistingSoundIsStarted()
{
    TempHome home;
    QtPopupDesktop desktop;
    // This machine may have no sound card: an output is assumed, so that the
    // effect is really set up; the sound is a short silence.
    desktop.setAudioOutputCheck([] { return true; });
    QSignalSpy started(&desktop, &QtPopupDesktop::soundStarted);
    const QString wav = home.file(QStringLiteral("ding.wav"));
    writeWav(wav);

    QElapsedTimer call;
    call.start();
    desktop.playWav(wav);
    // Playing never holds up the caller (the file alone takes 100 ms to play).
    QVERIFY(call.elapsed() < 100);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(1).toString(), wav);
    // On a machine with a device the effect may finish and go before the end.
    const QPointer<QSoundEffect> effect =
        qobject_cast<QSoundEffect*>(started.at(0).at(0).value<QObject*>());
    QVERIFY(effect);
    QCOMPARE(effect->source(), QUrl::fromLocalFile(wav));
    QCOMPARE(desktop.soundsPlaying(), 1);
    // Asked to play, and the file loads without an error: a file the effect cannot
    // read also ends with the effect gone, so its going away proves nothing.
    QVERIFY(effect->isPlaying());
    struct Seen
    {
        bool ready = false;
        bool error = false;
    };
    const auto seen = std::make_shared<Seen>();
    QSoundEffect* const loading = effect;
    const auto note = [seen, loading] {
        seen->ready = seen->ready || loading->status() == QSoundEffect::Ready;
        seen->error = seen->error || loading->status() == QSoundEffect::Error;
    };
    note();
    connect(loading, &QSoundEffect::statusChanged, loading, note);
    QTRY_VERIFY_WITH_TIMEOUT(seen->ready || seen->error, 10000);
    QVERIFY(!seen->error);
    QVERIFY(seen->ready);
    // Once it has played, the effect goes away by itself. The stand-in output has no
    // device to finish on, so the end of playing is brought about here.
    if (effect)
        effect->stop();
    QTRY_COMPARE(desktop.soundsPlaying(), 0);
}

void TestPopupWindowUi::aMissingSoundIsSilent()
{
    TempHome home;
    QtPopupDesktop desktop;
    desktop.setAudioOutputCheck([] { return true; });
    QSignalSpy started(&desktop, &QtPopupDesktop::soundStarted);
    desktop.playWav(QString());
    desktop.playWav(home.file(QStringLiteral("missing.wav")));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("folder.wav")));
    desktop.playWav(home.file(QStringLiteral("folder.wav")));
    QCOMPARE(started.count(), 0);
    QCOMPARE(desktop.soundsPlaying(), 0);

    // Without an audio output nothing is set up, not even for a real file.
    const QString wav = home.file(QStringLiteral("ding.wav"));
    writeWav(wav);
    desktop.setAudioOutputCheck([] { return false; });
    desktop.playWav(wav);
    QCOMPARE(started.count(), 0);
    QCOMPARE(desktop.soundsPlaying(), 0);
}

void TestPopupWindowUi::addPopupTwiceSlidesInStaysAndOut()
{
    TempHome home;
    ProgramFolder folder(home.path());
    PopupSystem system(folder);
    system.setShowDelay(1500);
    PopupStack& popups = system.host().popups();
    system.addPopup(QStringLiteral("Bu akşam 21:00'de canlı maç yayını var!"));
    system.addPopup(QStringLiteral("Yeni kanallar eklendi: TRT Müzik, Kral FM"));
    QCOMPARE(popups.count(), 2);
    auto first = popups.item(1);
    auto second = popups.item(2);
    auto* w1 = static_cast<PopupWindow*>(first->window());
    auto* w2 = static_cast<PopupWindow*>(second->window());

    // Sliding in: the window grows while its bottom stays on the work area's edge.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTRY_VERIFY(w1->isVisible() && first->percent() >= 50 && first->percent() < 100);
    QCOMPARE(w1->geometry().bottom(), area.bottom());
    const QByteArray slideShot = qgetenv("ZAVREK_POPUP_SCREENSHOT_SLIDE");
    if (!slideShot.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(slideShot));
    QTRY_VERIFY(first->fullyShown() && second->fullyShown());
    QCOMPARE(w1->geometry(), QRect(area.right() + 1 - 167, area.bottom() + 1 - 126, 167, 126));
    QCOMPARE(w2->geometry().bottom() + 1, w1->geometry().top());
    QCOMPARE(w2->geometry().right(), area.right());

    const QByteArray shot = qgetenv("ZAVREK_POPUP_SCREENSHOT");
    if (!shot.isEmpty()) {
        QTest::qWait(200);
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shot));
    }

    // Held, then out and closed; the engine's timer goes with the last one.
    QTRY_VERIFY_WITH_TIMEOUT(first->percent() < 100, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!first->isVisible() && !second->isVisible(), 10000);
    QCOMPARE(popups.count(), 0);
    QVERIFY(!popups.timerRunning());
}

QTEST_MAIN(TestPopupWindowUi)
#include "tst_popup_window_ui.moc"
