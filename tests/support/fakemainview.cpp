/*
 * Records what the window logic asks of the main window as text lines in `log`, and keeps the
 * frames, the background picture and the window shape for tests to inspect, without placing
 * anything on screen. Each pane slot gets a FakeBrowserPane, named after its PaneId, at
 * construction.
 */
#include "support/fakemainview.h"

FakeMainView::FakeMainView()
{
    for (int i = 0; i < PaneCount; ++i)
        panes[i] = std::make_unique<FakeBrowserPane>(paneName(static_cast<PaneId>(i)));
}

bool FakeMainView::setSkinPicture(SkinPicture which, const QImage& picture)
{
    // A null picture is refused and not logged.
    if (picture.isNull())
        return false;
    // Indexed by the enum's value, so this list follows SkinPicture's order. Only the background
    // picture is kept.
    static const char* names[] = {"Background", "Minimize",  "Close",
                                  "Info",       "ColorLeft", "ColorRight"};
    log << QStringLiteral("picture ") + QLatin1String(names[static_cast<int>(which)]);
    if (which == SkinPicture::Background)
        background = picture;
    return true;
}

bool FakeMainView::framesExist() const
{
    for (const auto& f : frames)
        if (f)
            return true;
    return false;
}

bool FakeMainView::createFrame(const FrameSpec& spec)
{
    // With failFrameFrom set, every frame whose id is at or past it fails and is not logged. Set
    // to id 2, ids 0 and 1 are made and 2 onward return false.
    if (failFrameFrom && static_cast<int>(spec.id) >= static_cast<int>(*failFrameFrom))
        return false;
    const char* stacking = spec.stacking == FrameSpec::Stacking::SendToBack     ? "back"
                           : spec.stacking == FrameSpec::Stacking::BringToFront ? "front"
                                                                                : "same";
    // A frame named F at 10,20, sized 300x40, sent to the back and shown at load end, logs "frame
    // F 10,20 300x40 back shown".
    log << QStringLiteral("frame %1 %2,%3 %4x%5 %6 %7")
               .arg(spec.name)
               .arg(spec.rect.x())
               .arg(spec.rect.y())
               .arg(spec.rect.width())
               .arg(spec.rect.height())
               .arg(QLatin1String(stacking))
               .arg(spec.shownAtLoadEnd ? QStringLiteral("shown") : QStringLiteral("hidden"));
    // Placing the pane in its frame is the real window's part (tested there); the
    // fake leaves it where it was, so the logic's own numbers are what tests see.
    frames[static_cast<int>(spec.id)] = Frame{spec, spec.rect, spec.shownAtLoadEnd};
    return true;
}

bool FakeMainView::setFrameVisible(FrameId id, bool visible)
{
    auto& f = frames[static_cast<int>(id)];
    // A frame never created is refused, with nothing logged.
    if (!f)
        return false;
    f->visible = visible;
    log << QStringLiteral("frame %1 %2").arg(f->spec.name, visible ? "show" : "hide");
    return true;
}

bool FakeMainView::setFrameHeight(FrameId id, int height)
{
    auto& f = frames[static_cast<int>(id)];
    if (!f)
        return false;
    // Unlike a visibility change, a height change is not logged.
    f->rect.setHeight(height);
    return true;
}

void FakeMainView::setShape(const QRegion* region)
{
    // A null region clears the shape.
    if (region)
        shape = *region;
    else
        shape.reset();
}
