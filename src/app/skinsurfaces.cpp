/*
 * Each slot owns a RecolourSource built from its untouched picture and a result image that passes
 * write into. setPicture swaps in a new source and forgets the slot's last parameters so that the
 * next pass reworks it. recolour skips every slot whose last parameters already match.
 */
#include "app/skinsurfaces.h"

SkinSurfaces::SkinSurfaces()
{
    // Giving every slot a source built from a null image keeps picture() and recolour() from
    // reaching an empty pointer before any picture is set.
    for (Slot& slot : m_slots)
        slot.source = std::make_unique<RecolourSource>(QImage());
}

SkinSurfaces::~SkinSurfaces() = default;

void SkinSurfaces::setPicture(Surface surface, const QImage& picture)
{
    Slot& slot = m_slots.at(surface);
    slot.source = std::make_unique<RecolourSource>(picture);
    // Shares the untouched pixels until the next pass writes its own.
    slot.result = slot.source->original();
    slot.lastParameters.reset();
}

bool SkinSurfaces::loadPicture(Surface surface, const QString& path)
{
    QImage picture;
    if (!picture.load(path))
        return false;
    setPicture(surface, picture);
    return true;
}

const QImage& SkinSurfaces::picture(Surface surface) const
{
    return m_slots.at(surface).source->original();
}

const QImage& SkinSurfaces::shown(Surface surface) const
{
    return m_slots.at(surface).result;
}

void SkinSurfaces::recolour(float turnDegrees, float saturationFactor)
{
    const std::pair<float, float> parameters{turnDegrees, saturationFactor};
    for (Slot& slot : m_slots) {
        // A pair equal to the slot's last pass means its result already holds these colours; a
        // reset slot holds no pair and is always worked.
        if (slot.lastParameters == parameters)
            continue;
        slot.source->recolourInto(slot.result, turnDegrees, saturationFactor);
        slot.lastParameters = parameters;
    }
}
