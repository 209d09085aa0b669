/*
 * Tests PopupHost against a fake clock, a fake desktop and fake system timers. They check the
 * popups it adds, how the settings file decides their sound, how delays are handed to the
 * collection, the working timer's sample popup, anchors per direction and teardown. They also test
 * the pure helpers for layout, colour conversion and pictures. HostRig builds the fakes and the
 * host. Its tick() is one step of the collection: the fake clock moves on by the scroll delay,
 * then every system timer fires. Tests that need a settings file write it before the host adds the
 * popup being checked.
 */
#include "base/settingsfiles.h"
#include "popups/popup.h"
#include "popups/popupart.h"
#include "popups/popupcolour.h"
#include "popups/popuphost.h"
#include "popups/popuplayout.h"
#include "popups/popupstack.h"
#include "popups/timerregistry.h"
#include "support/fakepopups.h"
#include "support/fakes.h"

#include <cmath>

#include <QFile>
#include <QTest>

namespace {

// Members are initialised in declaration order, and each one here uses only those above it: folder
// uses home, registry uses system, and host uses four of them. The host sits in a unique_ptr so a
// test can destroy it early while the fakes still exist; at scope end it is destroyed first, since
// members go in reverse order.
struct HostRig
{
    TempHome home;
    ProgramFolder folder{home.path()};
    FakeClock clock;
    FakePopupDesktop desktop;
    FakeSystemTimers system;
    TimerRegistry registry{system};
    std::unique_ptr<PopupHost> host = std::make_unique<PopupHost>(folder, desktop, clock, registry);

    // Writes the raw bytes as settings.dat in the temporary home; opening WriteOnly replaces any
    // earlier content.
    void writeSettings(const QByteArray& content)
    {
        QFile f(home.file(QStringLiteral("settings.dat")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Each step moves the fake clock by the collection's current scroll delay before firing the
    // timers, so timer code sees exactly one scroll interval pass; tick(20) is twenty such steps.
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            clock.advance(std::uint32_t(host->popups().scrollDelay()));
            system.fireAll();
        }
    }
};

} // namespace

class TestPopupHost : public QObject
{
    Q_OBJECT

private slots:
    void standardAnnouncementLook();
    void soundFollowsSettings_data();
    void soundFollowsSettings();
    void choicesPickPicturesAndSound_data();
    void choicesPickPicturesAndSound();
    void sameTextTwiceGivesTwoPopups();
    void showDelayAssignment();
    void workingTimerAtLoad();
    void defaultSampleRunsItsBar();
    void popupPositionPerDirection_data();
    void popupPositionPerDirection();
    void unloadClosesEveryPopupAtOnce();
    void resizeControlsExample_data();
    void resizeControlsExample();
    void alignHolder_data();
    void alignHolder();
    void colours_data();
    void colours();
    void picturesFollowTheTheme_data();
    void picturesFollowTheTheme();
    void pictures();
};

// With no settings file and no choices made, a popup gets the fixed caption, gradient background
// 0, logo 1, no link, no bar, no sound, upward direction and no fading.
void TestPopupHost::standardAnnouncementLook()
{
    HostRig rig;
    rig.host->addPopup(QStringLiteral("Yeni yayın: Çarşamba"));
    PopupStack& popups = rig.host->popups();
    QCOMPARE(popups.count(), 1);
    // Items are numbered from 1: after two adds, the second is item(2).
    auto p = popups.item(1);
    QCOMPARE(p->caption(), QStringLiteral("Zavrek"));
    QCOMPARE(p->message(), QStringLiteral("Yeni yayın: Çarşamba"));
    QVERIFY(!p->clickable());
    QVERIFY(!p->sticky());
    QVERIFY(!p->progressBar());
    QCOMPARE(p->background(), rig.host->backPicture(0));
    QCOMPARE(p->logo(), rig.host->logoPicture(1));
    QCOMPARE(p->logo(), PopupArt::envelopeLogo());
    QVERIFY(p->wavFile().isEmpty()); // no settings file: silent
    QCOMPARE(popups.direction(), 0);
    QVERIFY(!popups.allowFading());
    auto* w = static_cast<FakePopupView*>(p->window());
    QCOMPARE(w->caption, QStringLiteral("Zavrek"));
    QVERIFY(!w->link);
    // It starts to appear on the collection's next tick, at the lower right.
    QCOMPARE(w->showCount, 0);
    rig.tick();
    QCOMPARE(w->showCount, 1);
    // Both the right and the bottom edge of the window touch the work area, so it is anchored at
    // the corner.
    QCOMPARE(w->left + w->width, rig.desktop.workAreaRight());
    QCOMPARE(w->top + w->height, rig.desktop.workAreaBottom());

    // An empty text still gives a popup with caption and logo.
    rig.host->addPopup(QString());
    QCOMPARE(popups.count(), 2);
    QVERIFY(popups.item(2)->message().isEmpty());
    QCOMPARE(popups.item(2)->caption(), QStringLiteral("Zavrek"));
}

// The second field decides sound: "1" gives the file, "0" or "2" gives none, whatever the first
// field says. Unquoted fields with spaces still parse. A file with too few fields, or a
// non-numeric second field, gives silence.
void TestPopupHost::soundFollowsSettings_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("sound");

    QTest::newRow("no settings file") << QByteArray() << false;
    QTest::newRow("sound on") << QByteArray("\"1\",\"1\",\"0\",\"0\",\"mavi\"\r\n") << true;
    QTest::newRow("sound off") << QByteArray("\"1\",\"0\",\"0\",\"0\",\"mavi\"\r\n") << false;
    QTest::newRow("popups off, sound on") << QByteArray("\"0\",\"1\",\"0\",\"0\",\"\"\r\n") << true;
    QTest::newRow("grayed") << QByteArray("\"1\",\"2\",\"0\",\"0\",\"\"\r\n") << false;
    QTest::newRow("unquoted") << QByteArray("1, 1 ,0,0,mavi\r\n") << true;
    QTest::newRow("short file") << QByteArray("\"1\"\r\n") << false;
    QTest::newRow("not a number") << QByteArray("\"1\",\"evet\"\r\n") << false;
}

void TestPopupHost::soundFollowsSettings()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, sound);
    HostRig rig;
    // The "no settings file" row holds a null QByteArray, so nothing is written at all; that
    // differs from writing an empty file.
    if (!settings.isNull())
        rig.writeSettings(settings);
    rig.host->addPopup(QStringLiteral("x"));
    auto p = rig.host->popups().item(1);
    const QString expected =
        sound ? rig.folder.soundFilePath(QStringLiteral("yeni_ileti.wav")) : QString();
    QCOMPARE(p->wavFile(), expected);
    rig.tick();
    // One step plays the popup's sound exactly once; a silent popup is still recorded, as one
    // empty path.
    QCOMPARE(rig.desktop.played, QStringList{expected});
}

// Sticky 1 makes the popup sticky, and its picture replaces whatever background was chosen.
// Background 1 is the sky picture, other values the gradient. Wav choices 0, 1 and 2 name
// type.wav, newemail.wav and yeni_ileti.wav; 3 means no sound.
void TestPopupHost::choicesPickPicturesAndSound_data()
{
    QTest::addColumn<int>("sticky");
    QTest::addColumn<int>("background");
    QTest::addColumn<int>("logo");
    QTest::addColumn<int>("wav");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("file");

    QTest::newRow("default choices") << 2 << 0 << 1 << 2 << "gradient"
                                     << "yeni_ileti.wav";
    QTest::newRow("sky, badge, typing") << 0 << 1 << 0 << 0 << "sky"
                                        << "type.wav";
    QTest::newRow("sticky wins over background") << 1 << 1 << 1 << 1 << "sticky"
                                                 << "newemail.wav";
    QTest::newRow("no sound chosen") << 0 << 0 << 1 << 3 << "gradient"
                                     << "";
}

void TestPopupHost::choicesPickPicturesAndSound()
{
    QFETCH(int, sticky);
    QFETCH(int, background);
    QFETCH(int, logo);
    QFETCH(int, wav);
    QFETCH(QString, picture);
    QFETCH(QString, file);
    HostRig rig;
    // Sound is switched on here, so only the wav choice decides whether a file is set.
    rig.writeSettings("\"1\",\"1\",\"0\",\"0\",\"mavi\"\r\n");
    // Only a state of 1 gives a sticky popup; the default row's 2 does not.
    rig.host->setSticky(PopupHost::CheckState(sticky));
    rig.host->setBackgroundChoice(background);
    rig.host->setLogoChoice(logo);
    rig.host->setWavChoice(wav);
    rig.host->addPopup(QStringLiteral("x"));
    auto p = rig.host->popups().item(1);
    QCOMPARE(p->sticky(), sticky == 1);
    const QImage expected = picture == QLatin1String("sticky") ? rig.host->stickyPicture()
                            : picture == QLatin1String("sky")  ? rig.host->backPicture(1)
                                                               : rig.host->backPicture(0);
    QCOMPARE(p->background(), expected);
    QCOMPARE(p->logo(), rig.host->logoPicture(logo));
    QCOMPARE(p->wavFile(), file.isEmpty() ? QString() : rig.folder.soundFilePath(file));
}

// Identical texts are not merged. After twenty steps both windows are placed, and the second one
// sits directly on top of the first: its bottom edge equals the first one's top.
void TestPopupHost::sameTextTwiceGivesTwoPopups()
{
    HostRig rig;
    rig.host->addPopup(QStringLiteral("aynı"));
    rig.host->addPopup(QStringLiteral("aynı"));
    QCOMPARE(rig.host->popups().count(), 2);
    rig.tick(20);
    auto* w1 = static_cast<FakePopupView*>(rig.host->popups().item(1)->window());
    auto* w2 = static_cast<FakePopupView*>(rig.host->popups().item(2)->window());
    QCOMPARE(w2->top + w2->height, w1->top);
}

// The host keeps its own copy of each value and forwards a new value only when it differs from
// that copy. A value set straight on the collection therefore survives when the host is given its
// current value again. Values outside the accepted range, such as 0 and 10001 for the show delay
// or 101 for the movement index, are dropped, and the old value stays.
void TestPopupHost::showDelayAssignment()
{
    HostRig rig;
    PopupStack& popups = rig.host->popups();
    QCOMPARE(rig.host->showDelay(), 3000);
    // A changed collection value is not overwritten by an unchanged control value.
    popups.setShowDelay(500);
    rig.host->setShowDelay(3000);
    QCOMPARE(popups.showDelay(), 500);
    rig.host->setShowDelay(10000);
    QCOMPARE(popups.showDelay(), 10000);
    popups.setShowDelay(700);
    rig.host->setShowDelay(10000); // unchanged: nothing happens
    QCOMPARE(popups.showDelay(), 700);
    rig.host->setShowDelay(0); // outside the control's range: refused
    rig.host->setShowDelay(10001);
    QCOMPARE(rig.host->showDelay(), 10000);

    rig.host->setScrollDelay(45);
    QCOMPARE(popups.scrollDelay(), 45);
    rig.host->setMovementIndex(10);
    QCOMPARE(popups.movementIndex(), 10);
    rig.host->setMovementIndex(101);
    QCOMPARE(popups.movementIndex(), 10);
}

// The working timer runs from construction on. Its first tick only moves the sample's value from 0
// to 1 and stops the timer; nothing is shown and nothing is added to the collection.
void TestPopupHost::workingTimerAtLoad()
{
    HostRig rig;
    QVERIFY(rig.host->workingTimerActive());
    QCOMPARE(rig.host->defaultPopup()->value(), 0);
    rig.host->onWorkingTick();
    // The sample is not shown: its value becomes 1 and the timer stops.
    QCOMPARE(rig.host->defaultPopup()->value(), 1);
    QVERIFY(!rig.host->workingTimerActive());
    QVERIFY(!rig.host->defaultPopup()->isVisible());
    QCOMPARE(rig.host->popups().count(), 0);
}

void TestPopupHost::defaultSampleRunsItsBar()
{
    HostRig rig;
    rig.host->onWorkingTick(); // the first tick after load: Value 1
    auto d = rig.host->defaultPopup();
    QCOMPARE(d->caption(), QStringLiteral("New Email"));
    QCOMPARE(d->message(), QStringLiteral("You have received\r\n4 new emails.\r\nDownloading..."));
    QVERIFY(d->clickable());
    QVERIFY(d->progressBar());
    // 0x00FFFFFF is white, read in the BGR order that the colour test checks.
    QCOMPARE(d->foreColor(), 0x00FFFFFFu);
    QCOMPARE(d->background(), rig.host->backPicture(1));
    QCOMPARE(d->wavFile(), rig.folder.soundFilePath(QStringLiteral("newemail.wav")));

    // Showing the sample starts the working timer again, so later ticks drive its progress bar.
    rig.host->showDefault();
    QVERIFY(d->isVisible());
    QVERIFY(rig.host->workingTimerActive());
    auto* w = static_cast<FakePopupView*>(d->window());
    rig.tick(20);
    // Held long past ShowDelay while the bar runs from 2 to 100 every 100 ms.
    for (int v = 2; v <= 99; ++v) {
        rig.host->onWorkingTick();
        QCOMPARE(d->value(), v);
        rig.tick(4);
        QCOMPARE(d->percent(), 100);
    }
    // The first value the view's bar receives is 2, the first tick after the sample is shown.
    QCOMPARE(w->barValues.front(), 2);
    // Reaching 100 stops the timer and starts the slide out. One step brings percent to 95, so at
    // 5 per step the remaining 19 steps reach 0 and the popup is hidden.
    rig.host->onWorkingTick();
    QCOMPARE(d->value(), 100);
    QVERIFY(!rig.host->workingTimerActive());
    rig.tick();
    QCOMPARE(d->percent(), 95);
    rig.tick(19);
    QVERIFY(!d->isVisible());
}

void TestPopupHost::popupPositionPerDirection_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("embed");
    QTest::addColumn<QPoint>("anchor");
    // The fake work area's right and bottom edges, in pixels times 15, the same units as the 2500
    // popup width.
    const int right = 1280 * 15;
    const int bottom = 994 * 15;
    // On the desktop, "up" anchors 2500 left of the right edge at the bottom, "down" at the top,
    // and "left" at the right edge. In the holder, "up" anchors at x 0 on the holder's bottom and
    // "left" on its right edge.
    QTest::newRow("up, desktop") << 0 << false << QPoint(right - 2500, bottom);
    QTest::newRow("down, desktop") << 1 << false << QPoint(right - 2500, 0);
    QTest::newRow("left, desktop") << 2 << false << QPoint(right, 0);
    QTest::newRow("right, desktop") << 3 << false << QPoint(0, 0);
    QTest::newRow("up, embedded") << 0 << true << QPoint(0, 3000);
    QTest::newRow("left, embedded") << 2 << true << QPoint(4000, 0);
    QTest::newRow("down, embedded") << 1 << true << QPoint(0, 0);
}

void TestPopupHost::popupPositionPerDirection()
{
    QFETCH(int, direction);
    QFETCH(bool, embed);
    QFETCH(QPoint, anchor);
    HostRig rig;
    // The fractional holder size 4000.4 x 2999.6 shows up as anchors 4000 and 3000, so it is
    // rounded. Handle 77 becomes the parent only when embedding is on.
    rig.host->setHolder(77, QSizeF(4000.4, 2999.6));
    rig.host->setUseParent(embed);
    rig.host->setDirection(direction);
    PopupStack& c = rig.host->popups();
    QCOMPARE(c.direction(), direction);
    QCOMPARE(c.parentHandle(), embed ? 77 : 0);
    QCOMPARE(QPoint(c.xPos(), c.yPos()), anchor);
}

void TestPopupHost::unloadClosesEveryPopupAtOnce()
{
    HostRig rig;
    rig.host->addPopup(QStringLiteral("a"));
    rig.host->addPopup(QStringLiteral("b"));
    rig.tick(3);
    // Destroying the host must close and dispose of both windows at once and leave no system timer
    // running, even while they are still sliding in.
    rig.host.reset();
    QCOMPARE(rig.desktop.windows.size(), std::size_t(2));
    for (const auto& w : rig.desktop.windows) {
        QVERIFY(w->closed);
        QVERIFY(w->disposed);
    }
    QVERIFY(rig.system.running.isEmpty());
}

void TestPopupHost::resizeControlsExample_data()
{
    QTest::addColumn<bool>("logo");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QRectF>("border");
    QTest::addColumn<QPointF>("caption");
    QTest::addColumn<QPointF>("message");

    // With a 240 logo at 60, the header ends at 60 + 240 + 60 = 360, and the caption starts right
    // of the logo at 360. It is centred on the logo: 60 + (240 − 195) / 2 = 82.5. The border is
    // inset 30 on each side: 2340 wide, with its bottom at 1800 − 30 = 1770, so 1410 high.
    QTest::newRow("logo, no bar") << true << "False" << QRectF(30, 360, 2340, 1410)
                                  << QPointF(360, 82.5) << QPointF(247.5, 517.5);
    QTest::newRow("logo and bar") << true << "True" << QRectF(30, 360, 2340, 1410)
                                  << QPointF(360, 82.5) << QPointF(247.5, 345);
    // Without a logo the caption starts at 60 and sets the header height.
    QTest::newRow("no logo") << false << "False" << QRectF(30, 315, 2340, 1455) << QPointF(60, 60)
                             << QPointF(247.5, 495);
}

void TestPopupHost::resizeControlsExample()
{
    QFETCH(bool, logo);
    QFETCH(QString, tag);
    QFETCH(QRectF, border);
    QFETCH(QPointF, caption);
    QFETCH(QPointF, message);

    PopupLayoutInput in;
    in.width = 2400;
    in.height = 1800;
    in.hasLogo = logo;
    in.logoSize = QSizeF(240, 240);
    in.captionSize = QSizeF(600, 195);
    in.closeSize = QSizeF(240, 240);
    in.barHeight = 225;
    in.barTag = tag;
    const PopupLayout l = PopupLayout::resizeControls(in);
    QCOMPARE(l.holder, QRectF(0, 0, 2400, 1800));
    QCOMPARE(l.background, QRectF(0, 0, 2400, 1800));
    QCOMPARE(l.border, border);
    QCOMPARE(l.caption.topLeft(), caption);
    QCOMPARE(l.message.topLeft(), message);
    QCOMPARE(l.message.size(), QSizeF(1905, 1095));
    // The close button is 60 in from the right: 2400 − 240 − 60 = 2100.
    QCOMPARE(l.close.topLeft(), QPointF(2100, 60));
    QCOMPARE(l.logo.topLeft(), QPointF(60, 60));
    // The bar is inset 90 on each side (2400 − 180 = 2220) and ends 60 above the border's bottom;
    // with the logo, y = 1770 − 225 − 60 = 1485.
    QCOMPARE(l.bar, QRectF(90, border.bottom() - 225 - 60, 2220, 225));
}

void TestPopupHost::alignHolder_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QRectF>("docked");
    // A 2500 x 1900 holder in a client area of 2000 x 900.
    QTest::newRow("up") << 0 << QRectF(0, 0, 2000, 1900);
    QTest::newRow("down") << 1 << QRectF(0, -1000, 2000, 1900);
    QTest::newRow("left") << 2 << QRectF(0, 0, 2500, 900);
    QTest::newRow("right") << 3 << QRectF(-500, 0, 2500, 900);
    QTest::newRow("unknown") << 7 << QRectF(10, 20, 2500, 1900);
}

void TestPopupHost::alignHolder()
{
    QFETCH(int, direction);
    QFETCH(QRectF, docked);
    QCOMPARE(PopupLayout::alignHolder(direction, QSizeF(2000, 900), QRectF(10, 20, 2500, 1900)),
             docked);
}

void TestPopupHost::colours_data()
{
    QTest::addColumn<quint32>("colour");
    QTest::addColumn<QColor>("expected");
    // The low 24 bits are blue, green, red from the top down, so 0x336699 gives red 0x99 and blue
    // 0x33. With the high bit set, the low byte picks a palette role instead: 0x0F Button, 0x05
    // Base, 0x08 Text.
    QTest::newRow("black") << quint32(0) << QColor(0, 0, 0);
    QTest::newRow("white") << quint32(0x00FFFFFF) << QColor(255, 255, 255);
    QTest::newRow("BGR order") << quint32(0x00336699) << QColor(0x99, 0x66, 0x33);
    QTest::newRow("button face") << quint32(0x8000000F) << QColor(1, 2, 3);
    QTest::newRow("window background") << quint32(0x80000005) << QColor(4, 5, 6);
    QTest::newRow("window text") << quint32(0x80000008) << QColor(7, 8, 9);
}

void TestPopupHost::colours()
{
    QFETCH(quint32, colour);
    QFETCH(QColor, expected);
    QPalette pal;
    pal.setColor(QPalette::Button, QColor(1, 2, 3));
    pal.setColor(QPalette::Base, QColor(4, 5, 6));
    pal.setColor(QPalette::Text, QColor(7, 8, 9));
    QCOMPARE(popupcolour::toQColor(colour, pal), expected);
}

namespace {
double relativeLuminance(QRgb c)
{
    auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// Qt gives hues as fractions of a turn; this measures the shorter way round the circle in degrees.
// Hues at 350 and 10 give min(340, 20) = 20.
double hueDistance(const QColor& a, const QColor& b)
{
    const double d = std::fabs(a.hslHueF() - b.hslHueF()) * 360.0;
    return std::min(d, 360.0 - d);
}
} // namespace

void TestPopupHost::picturesFollowTheTheme_data()
{
    QTest::addColumn<QColor>("accent");
    QTest::newRow("default blue") << PopupArt::defaultAccent();
    QTest::newRow("warm orange") << QColor(0xCE, 0x23, 0x00);
    QTest::newRow("bright yellow") << QColor(0xCE, 0x6D, 0x00);
    QTest::newRow("green") << QColor(0x7E, 0xB7, 0x16);
    QTest::newRow("violet") << QColor(0x43, 0x00, 0xCE);
}

void TestPopupHost::picturesFollowTheTheme()
{
    QFETCH(QColor, accent);
    const QImage g = PopupArt::gradientBackground(accent);
    // Twice the pixels, said in the picture, so painters draw it at its size.
    QCOMPARE(g.devicePixelRatio(), 2.0);
    // 238 x 308 device pixels at ratio 2 is the 119 x 154 logical size checked in pictures().
    QCOMPARE(g.size(), QSize(238, 308));
    // The theme's hue, under the rim as well as in it.
    QVERIFY(hueDistance(QColor(g.pixel(120, 2)), accent) < 12.0);
    QVERIFY(hueDistance(QColor(g.pixel(120, 150)), accent) < 12.0);
    // Popup text is black: below the rim it reads everywhere (4.5:1).
    for (int y = 8; y < g.height(); ++y) {
        // The contrast against black text is (L + 0.05) / 0.05, so 4.5:1 needs L of at least
        // 0.175. Rows above 8 are the rim and are not checked.
        const double contrast = (relativeLuminance(g.pixel(120, y)) + 0.05) / 0.05;
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("row %1: %2").arg(y).arg(contrast)));
    }
    // The badge wears the accent too.
    const QImage badge = PopupArt::informationLogo(accent);
    QVERIFY(hueDistance(QColor(badge.pixel(16, 22)), accent) < 12.0);

    // A host given the accent dresses the popups it adds from then on in it.
    HostRig rig;
    rig.host->setAccent(accent);
    rig.host->addPopup(QStringLiteral("x"));
    // The host's pictures must match, pixel for pixel, the ones drawn straight from the accent.
    QCOMPARE(rig.host->popups().item(1)->background(), g);
    QCOMPARE(rig.host->popups().item(1)->logo(), PopupArt::envelopeLogo(accent));
    QCOMPARE(rig.host->popups().item(1)->closeUp(), PopupArt::closeUp(accent));
}

void TestPopupHost::pictures()
{
    // Sizes are logical: the pictures are drawn at twice that for sharp 2x screens.
    QCOMPARE(PopupArt::closeUp().deviceIndependentSize().toSize(), QSize(16, 16));
    QCOMPARE(PopupArt::closeDown().deviceIndependentSize().toSize(), QSize(16, 16));
    QVERIFY(PopupArt::closeUp() != PopupArt::closeDown());
    QCOMPARE(PopupArt::gradientBackground().deviceIndependentSize().toSize(), QSize(119, 154));
    QCOMPARE(PopupArt::stickyBackground().deviceIndependentSize().toSize(), QSize(111, 63));
    QCOMPARE(PopupArt::informationLogo().deviceIndependentSize().toSize(), QSize(16, 16));
    QCOMPARE(PopupArt::envelopeLogo().deviceIndependentSize().toSize(), QSize(16, 16));
    // Gradient: darker blue at the top than at the bottom.
    const QImage g = PopupArt::gradientBackground();
    QVERIFY(QColor(g.pixel(60, 0)).lightness() < QColor(g.pixel(60, g.height() - 1)).lightness());
    // The top row must lean blue, checked as blue above red at the same pixel.
    QVERIFY(QColor(g.pixel(60, 0)).blue() > QColor(g.pixel(60, 0)).red());
    // The pointer's fingertip is its hot spot, and it is black and white only.
    const QImage hand = PopupArt::linkPointer();
    QCOMPARE(hand.size(), QSize(32, 32));
    QCOMPARE(PopupArt::linkPointerHotSpot(), QPoint(6, 0));
    // The hot spot has to be an opaque pixel, or a click would land on nothing visible. The loop
    // then allows only pure black or pure white where the pointer is not fully transparent.
    QVERIFY(qAlpha(hand.pixel(6, 0)) > 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb px = hand.pixel(x, y);
            if (qAlpha(px) == 0)
                continue;
            QVERIFY(px == qRgb(0, 0, 0) || px == qRgb(255, 255, 255));
        }
    }
}

// The tests run without a GUI application, since every window here is a fake view.
QTEST_GUILESS_MAIN(TestPopupHost)
#include "tst_popup_host.moc"
