/*
 * Checks the bundled skin and sounds against the layout the program relies on. Each skin image
 * must load within a size range. The outline that ShapeRegion cuts from back.gif must cover every
 * control's rectangle while leaving out the picture's corners. Each sound must be a 16-bit PCM WAV
 * holding less than one second of data. Paths start at ZAVREK_SOURCE_DIR, so the files checked are
 * those in the source tree.
 */
#include "imaging/pixelbuffer.h"
#include "imaging/shaperegion.h"

#include <QFile>
#include <QtEndian>
#include <QtTest>

// The bundled skin and sounds are data the program cannot work without: every
// control of the main window must sit inside the cut-out outline.
class TestImagingDefaultSkin final : public QObject
{
    Q_OBJECT

private:
    static QString skinFile(const QString& name)
    {
        return QStringLiteral(ZAVREK_SOURCE_DIR "/data/skin/mavi/") + name;
    }

private slots:
    void everyImageLoads_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        // Exactly 842 by 631, which the corner point (841, 630) checked below depends on.
        QTest::newRow("back") << "back.gif" << QSize(842, 631) << QSize(842, 631);
        // Nine rows: each of three buttons in three states, for example "close_over.gif".
        for (const char* button : {"close", "minimize", "info"})
            for (const char* state : {"", "_over", "_down"}) {
                const QString f = QString::fromLatin1(button) + QLatin1String(state) + ".gif";
                // 22 px apart on the caption bar: wider images would overlap.
                QTest::newRow(qPrintable(f)) << f << QSize(16, 16) << QSize(22, 22);
            }
        for (const char* arrow :
             {"color_left", "color_right", "color_left_down", "color_right_down"}) {
            const QString f = QString::fromLatin1(arrow) + ".gif";
            // The label sits 17 px right of the left arrow.
            QTest::newRow(qPrintable(f)) << f << QSize(8, 8) << QSize(17, 20);
        }
    }
    void everyImageLoads()
    {
        QFETCH(QString, file);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        const QImage image(skinFile(file));
        QVERIFY2(!image.isNull(), qPrintable(file));
        // Both bounds are inclusive, so an image exactly at the minimum or maximum size passes.
        QVERIFY(image.width() >= minimum.width() && image.height() >= minimum.height());
        QVERIFY(image.width() <= maximum.width() && image.height() <= maximum.height());
    }

    void controlsLieInsideTheOutline_data()
    {
        QTest::addColumn<QRect>("place");
        // Rectangles in back.gif pixel coordinates: x, y, width, height.
        QTest::newRow("banner and colour panel") << QRect(38, 68, 749, 120);
        QTest::newRow("centre backdrop") << QRect(38, 215, 449, 353);
        QTest::newRow("menu") << QRect(488, 215, 296, 354);
        QTest::newRow("ticker") << QRect(38, 570, 746, 20);
        QTest::newRow("caption buttons") << QRect(741, 11, 64, 20);
        QTest::newRow("theme arrows and label") << QRect(723, 40, 73, 16);
        QTest::newRow("now playing") << QRect(38, 197, 370, 16);
        QTest::newRow("full screen button") << QRect(412, 196, 74, 18);
        QTest::newRow("options button") << QRect(712, 192, 69, 21);
        QTest::newRow("message icon") << QRect(705, 595, 16, 12);
    }
    void controlsLieInsideTheOutline()
    {
        QFETCH(QRect, place);
        PixelBuffer dib;
        dib.createFromPicture(QImage(skinFile("back.gif")));
        ShapeRegion region;
        region.create(dib, 0);
        QVERIFY(region.hasRegion());
        const QRegion outline = region.region()->toQRegion();
        // The difference is empty only if every pixel of the control lies inside the outline.
        QVERIFY((QRegion(place) - outline).isEmpty());
        // ... and the outline is more than the picture's rectangle.
        QVERIFY(!outline.contains(QPoint(0, 0)));
        // The bottom-right pixel of the 842 by 631 picture.
        QVERIFY(!outline.contains(QPoint(841, 630)));
    }

    void soundsAreShortPcm_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("typing") << "type.wav";
        QTest::newRow("e-mail") << "newemail.wav";
        QTest::newRow("new message") << "yeni_ileti.wav";
    }
    void soundsAreShortPcm()
    {
        QFETCH(QString, file);
        QFile f(QStringLiteral(ZAVREK_SOURCE_DIR "/data/resources/sounds/") + file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray d = f.readAll();
        // The header reads end with u32(40), which covers bytes 40 to 43, so more than 44 bytes
        // keeps every read in bounds.
        QVERIFY(d.size() > 44);
        QCOMPARE(d.left(4), QByteArray("RIFF"));
        QCOMPARE(d.mid(8, 8), QByteArray("WAVEfmt "));
        const auto u16 = [&d](int at) { return qFromLittleEndian<quint16>(d.constData() + at); };
        const auto u32 = [&d](int at) { return qFromLittleEndian<quint32>(d.constData() + at); };
        QCOMPARE(u16(20), quint16(1));  // PCM
        QCOMPARE(u16(34), quint16(16)); // bits per sample
        const quint32 bytesPerSecond = u32(28);
        // Requires the data chunk to start at offset 36, right after a 16-byte fmt chunk with
        // nothing in between.
        QCOMPARE(d.mid(36, 4), QByteArray("data"));
        const quint32 dataBytes = u32(40);
        QVERIFY(dataBytes > 0);
        // The byte rate from offset 28 is one second of audio. At 22050 Hz mono 16-bit that is
        // 44100 bytes/s, so the data must be smaller than that.
        QVERIFY(dataBytes < bytesPerSecond); // under one second
    }
};

QTEST_GUILESS_MAIN(TestImagingDefaultSkin)
#include "tst_imaging_defaultskin.moc"
