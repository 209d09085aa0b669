// Time to build the main window's shape from the default skin's background and to
// give it to a widget: our column-run region, Qt's own bitmap route, and a plain
// QRegion exclusive-or per transparent run.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_region [path/to/back.gif]

#include "base/programfolder.h"
#include "imaging/pixelbuffer.h"
#include "imaging/shaperegion.h"
#include "imaging/ui/widgetshape.h"

#include <QApplication>
#include <QBitmap>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Takes the vector by value so sorting leaves the caller's list alone. With an even count it picks
// the upper middle value, and with 25 runs it picks index 12. It needs at least one entry.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median milliseconds of `runs` calls.
double timeIt(int runs, const std::function<void()>& f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        // The timer starts afresh for each call, so each entry also covers building and destroying
        // whatever the lambda creates.
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

// The window is sized to the picture so its mask covers the same area. The shape is bound to this
// window, and window.mask() is read back after it is applied.
void benchmark(const QImage& image)
{
    QWidget window;
    window.resize(image.size());
    WidgetShape shape(&window);
    const int runs = 25;

    // Our route, split into its steps.
    QRegion ours;
    // Counts transparent runs per column. A run starts at a black pixel that opens the column or
    // follows a non-black one, so black, black, white, black makes two runs.
    int runCount = 0;
    {
        PixelBuffer dib;
        dib.createFromPicture(image);
        const std::uint8_t* bits = dib.bits();
        for (int x = 0; x < dib.width(); ++x) {
            bool open = false;
            for (int y = 0; y < dib.height(); ++y) {
                // Buffer rows are stored bottom-up with three bytes per pixel. With height 631, y
                // = 0 reads buffer row 630.
                const std::uint8_t* p =
                    bits + qsizetype(dib.height() - 1 - y) * dib.bytesPerLine() + 3 * x;
                const bool t = p[0] == 0 && p[1] == 0 && p[2] == 0;
                if (t && !open)
                    ++runCount;
                open = t;
            }
        }
    }
    std::printf("transparent vertical runs: %d\n\n", runCount);

    // Only the copy into the buffer is timed here. The buffer built just after is reused by the
    // later timings, which therefore leave the copy out.
    const double copyMs = timeIt(runs, [&] {
        PixelBuffer dib;
        dib.createFromPicture(image);
    });
    PixelBuffer dib;
    dib.createFromPicture(image);
    const double scanMs = timeIt(runs, [&] {
        ShapeRegion region;
        region.create(dib, 0);
    });
    // The mask is removed at the end of each run, so every run sets it on an unmasked window. The
    // printed total adds copy and this figure, not the create figure, which this one already
    // includes.
    const double applyMs = timeIt(runs, [&] {
        ShapeRegion region;
        region.create(dib, 0);
        region.setApplied(&shape, true);
        ours = window.mask();
        region.setApplied(&shape, false);
    });
    std::printf("column runs (ours)\n");
    std::printf("  copy picture into the section   %8.2f ms\n", copyMs);
    std::printf("  create (in a GUI application: the bitmap outline; runs on demand) %8.2f ms\n",
                scanMs);
    std::printf("  create and set the mask         %8.2f ms\n", applyMs);
    std::printf("  total from picture to mask      %8.2f ms  (%lld rectangles)\n\n",
                copyMs + applyMs, static_cast<long long>(ours.rectCount()));

    // Qt's own route: a mask bitmap, then a region from it (checked against ours).
    QRegion theirs;
    const double qtMs = timeIt(runs, [&] {
        const QBitmap bitmap =
            QBitmap::fromImage(image.createMaskFromColor(qRgb(0, 0, 0), Qt::MaskInColor));
        window.setMask(QRegion(bitmap));
        theirs = window.mask();
        window.clearMask();
    });
    std::printf("Qt bitmap route (createMaskFromColor, QRegion(QBitmap), setMask)\n");
    std::printf("  total                           %8.2f ms  (%lld rectangles)\n", qtMs,
                static_cast<long long>(theirs.rectCount()));
    // An empty exclusive or means both regions hold exactly the same pixels.
    std::printf("  same pixels as ours: %s\n\n", (ours ^ theirs).isEmpty() ? "yes" : "NO");

    // One QRegion exclusive or per run, given up after a time limit.
    const qint64 limitMs = 20000;
    QElapsedTimer t;
    t.start();
    // Starts from the full rectangle. Runs in a column never overlap, so each exclusive or cuts
    // its run out.
    QRegion naive(0, 0, dib.width(), dib.height());
    const std::uint8_t* bits = dib.bits();
    int columns = 0;
    bool gaveUp = false;
    // The time limit is checked once per column, so a column always finishes first. The column
    // count includes that last column.
    for (int x = 0; x < dib.width() && !gaveUp; ++x, ++columns) {
        bool open = false;
        int start = 0;
        for (int y = 0; y < dib.height(); ++y) {
            const std::uint8_t* p =
                bits + qsizetype(dib.height() - 1 - y) * dib.bytesPerLine() + 3 * x;
            const bool transparent = p[0] == 0 && p[1] == 0 && p[2] == 0;
            if (transparent && !open) {
                start = y;
                open = true;
            } else if (!transparent && open) {
                // The run ends at the first non-black pixel, so its height is y - start.
                naive ^= QRegion(x, start, 1, y - start);
                open = false;
            }
        }
        if (open)
            naive ^= QRegion(x, start, 1, dib.height() - start);
        gaveUp = t.elapsed() > limitMs;
    }
    // This is a single run rather than a median, and it covers both the scan and the cuts.
    const double naiveMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("QRegion exclusive or per run\n");
    if (gaveUp) {
        std::printf("  gave up after %.0f ms at column %d of %d\n", naiveMs, columns, dib.width());
    } else {
        std::printf("  scan and cut the runs           %8.2f ms\n", naiveMs);
        std::printf("  same pixels as ours: %s\n", (ours ^ naive).isEmpty() ? "yes" : "NO");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1])
                 : ProgramFolder::bundledDataPath() + QStringLiteral("/skin/mavi/back.gif");
    // A null image means the file is missing or unreadable.
    const QImage image(path);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    std::printf("=== picture %s: %d x %d\n", qPrintable(path), image.width(), image.height());
    benchmark(image);

    // A skin with a busy pattern (say, a perforated grille) has far more runs, which
    // is where one QRegion exclusive or per run stops being affordable.
    QImage busy = image.convertToFormat(QImage::Format_RGB32);
    // Every third row is perforated, with a black pixel every fourth column. The start shifts by 2
    // on alternate rows: y = 100 starts at x = 42 and y = 103 at x = 40. The picture is converted
    // to RGB32 first so that setPixel takes a colour rather than a palette index.
    for (int y = 100; y < busy.height() - 100; y += 3)
        for (int x = 40 + (y / 3) % 2 * 2; x < busy.width() - 40; x += 4)
            busy.setPixel(x, y, qRgb(0, 0, 0));
    std::printf("\n=== the same picture perforated every 4 x 3 pixels\n");
    benchmark(busy);
    return 0;
}
