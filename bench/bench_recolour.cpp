// Times one recolouring pass (window background and three caption buttons) on the
// default skin, beside the straightforward per-pixel QColor route and a plain copy
// of the same pixels, the memory-bandwidth floor.
#include "app/skinsurfaces.h"
#include "base/programfolder.h"
#include "imaging/hsltransform.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

const char* const kButtons[] = {"minimize.gif", "close.gif", "info.gif"};

// Stand-in for a skin not yet drawn: a GIF-like picture of blues of hue 218 with
// a black cut-out border.
QImage generatedPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int y = 8; y < size.height() - 8; ++y)
        for (int x = 8; x < size.width() - 8; ++x) {
            const int band = (x / 7 + y / 5) % 48;
            image.setPixel(
                x, y,
                QColor::fromHslF(218.0f / 360.0f, 0.35f + band * 0.01f, 0.25f + band * 0.012f)
                    .rgb());
        }
    return image.convertToFormat(QImage::Format_Indexed8);
}

QImage skinPicture(const QString& folder, const char* file, QSize fallback, bool* generated)
{
    QImage image(folder + QLatin1Char('/') + QLatin1String(file));
    if (image.isNull()) {
        *generated = true;
        return generatedPicture(fallback);
    }
    return image;
}

// Median of `runs` timings of `work`, in milliseconds.
double medianMs(int runs, const std::function<void(int)>& work)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        work(i);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// What a first attempt looks like: every pixel through QColor's HSL.
void straightforwardPass(const QImage& untouched, QImage& target, float turn, float factor)
{
    target = untouched.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < target.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = 0; x < target.width(); ++x) {
            QColor colour = QColor::fromRgba(line[x]);
            float h, s, l, a;
            colour.getHslF(&h, &s, &l, &a);
            if (h >= 0) {
                h = std::fmod(h * 360.0f - turn + 720.0f, 360.0f) / 360.0f;
                s = std::clamp(s * factor, 0.0f, 1.0f);
                colour.setHslF(h, s, l, a);
            }
            line[x] = colour.rgba();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = ProgramFolder::bundledDataPath() + QStringLiteral("/skin/mavi");
    bool generated = false;

    std::vector<QImage> pictures;
    pictures.push_back(skinPicture(folder, "back.gif", {842, 631}, &generated));
    for (const char* file : kButtons)
        pictures.push_back(skinPicture(folder, file, {21, 21}, &generated));

    long long pixels = 0;
    for (const QImage& p : pictures)
        pixels += static_cast<long long>(p.width()) * p.height();
    std::printf("skin: %s%s\n", qPrintable(folder),
                generated ? " (missing pictures replaced by generated blue ones)" : "");
    std::printf("surfaces: window %dx%d + 3 buttons, %lld pixels, window palette %d colours\n",
                pictures[0].width(), pictures[0].height(), pixels,
                RecolourSource(pictures[0]).paletteSize());

    // Once per skin load: the window picture is split into palette and indices.
    const double prepare = medianMs(20, [&](int) { RecolourSource source(pictures[0]); });

    SkinSurfaces surfaces;
    for (int i = 0; i < SkinSurfaces::SurfaceCount; ++i)
        surfaces.setPicture(SkinSurfaces::Surface(i), pictures[std::size_t(i)]);

    // Slider movement: the parameters change on every pass, so every pixel is new.
    const double pass = medianMs(400, [&](int i) {
        surfaces.recolour(float(i % 3600) / 10.0f, 1.0f + float(i % 7) / 10.0f);
    });
    // Caption-button hover: one button gets a new picture, the parameters stay.
    const QImage hoverA = pictures[2];
    const QImage hoverB = pictures[2].mirrored(true, false);
    const double hover = medianMs(400, [&](int i) {
        surfaces.setPicture(SkinSurfaces::Close, i % 2 ? hoverA : hoverB);
        surfaces.recolour(108.0f, 1.1f);
    });
    // The general in-place transform, without the prepared palette.
    std::vector<QImage> inPlace(pictures.size());
    const double generic = medianMs(50, [&](int i) {
        for (std::size_t s = 0; s < pictures.size(); ++s) {
            inPlace[s] = pictures[s].convertToFormat(QImage::Format_RGB32);
            recolourRect(inPlace[s], inPlace[s].rect(), float(i), 1.1f);
        }
    });
    std::vector<QImage> straight(pictures.size());
    const double naive = medianMs(9, [&](int i) {
        for (std::size_t s = 0; s < pictures.size(); ++s)
            straightforwardPass(pictures[s], straight[s], float(i * 10), 1.1f);
    });
    // The floor: copying the same number of 32-bit pixels.
    std::vector<QImage> sources, copies;
    for (const QImage& p : pictures) {
        sources.push_back(p.convertToFormat(QImage::Format_RGB32));
        copies.push_back(QImage(p.size(), QImage::Format_RGB32));
    }
    const double copy = medianMs(400, [&](int) {
        for (std::size_t s = 0; s < sources.size(); ++s)
            std::memcpy(copies[s].bits(), sources[s].constBits(),
                        std::size_t(sources[s].sizeInBytes()));
    });

    std::printf("preparing the window picture (load): %8.3f ms\n", prepare);
    std::printf("recolouring pass (new parameters):   %8.3f ms\n", pass);
    std::printf("hover pass (one button changed):     %8.3f ms\n", hover);
    std::printf("in-place transform, no palette:      %8.3f ms\n", generic);
    std::printf("straightforward QColor route:        %8.3f ms\n", naive);
    std::printf("plain copy of the same pixels:       %8.3f ms\n", copy);
    std::printf("speed-up over the straightforward route: %.1fx (pass), %.1fx (no palette)\n",
                naive / pass, naive / generic);
    std::printf("pass / copy floor: %.2fx\n", pass / copy);
    return 0;
}
