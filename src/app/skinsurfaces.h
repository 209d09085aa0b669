#pragma once

#include "imaging/hsltransform.h"

#include <QImage>
#include <QString>

#include <array>
#include <memory>
#include <optional>

// The four recoloured surfaces of the main window: its background and the three
// caption buttons. Each keeps its untouched picture and the result of the last
// recolouring; every pass starts again from the untouched picture, so passes never
// accumulate. A surface whose picture and parameters are unchanged since its last
// pass is not worked again (a caption-button hover recolours the whole set, but
// only the button whose picture changed needs new pixels).
class SkinSurfaces
{
public:
    // In the order of a pass.
    enum Surface
    {
        Window = 0,
        Minimize,
        Close,
        About,
        SurfaceCount
    };

    SkinSurfaces();
    ~SkinSurfaces();
    SkinSurfaces(const SkinSurfaces&) = delete;
    SkinSurfaces& operator=(const SkinSurfaces&) = delete;

    // Gives the surface a new untouched picture; until the next pass the surface
    // shows it as it is.
    void setPicture(Surface surface, const QImage& picture);
    // Loads the picture from a file. When it cannot be loaded the surface keeps its
    // picture and false is returned.
    bool loadPicture(Surface surface, const QString& path);

    const QImage& picture(Surface surface) const;
    // What the surface shows: the last pass's result, or the untouched picture when
    // no pass has run since the picture was set. The reference stays the same
    // object for the life of the surfaces, so a widget may keep a pointer to it.
    // Paint it with QPainter::drawImage and keep no copy, so that the next pass can
    // write into the same pixels.
    const QImage& shown(Surface surface) const;

    // One pass over all four surfaces, in order.
    void recolour(float turnDegrees, float saturationFactor);

private:
    struct Slot
    {
        std::unique_ptr<RecolourSource> source;
        QImage result;
        std::optional<std::pair<float, float>> lastParameters;
    };
    std::array<Slot, SurfaceCount> m_slots;
};
