#pragma once

#include "app/mainview.h"
#include "imaging/windowshape.h"
#include "support/fakebrowserpane.h"

#include <QRegion>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

// A main window without widgets: it records every call of the load step in `log`
// (e.g. "frame bannerFrame 38,68 744x119 back shown", "picture Background") and keeps
// fake panes whose own logs hold their navigations.
class FakeMainView final : public MainView, public ShapeableWindow
{
public:
    FakeMainView();

    bool setSkinPicture(SkinPicture which, const QImage& picture) override;
    QImage backgroundPicture() const override { return background; }
    ShapeableWindow* shapeTarget() override { return this; }
    BrowserPane* pane(PaneId id) override { return panes[static_cast<int>(id)].get(); }
    bool framesExist() const override;
    bool createFrame(const FrameSpec& spec) override;
    bool setFrameVisible(FrameId id, bool visible) override;
    bool setFrameHeight(FrameId id, int height) override;
    int scrollBarWidth() const override { return sbW; }
    int scrollBarHeight() const override { return sbH; }
    void setAlwaysOnTop(bool on) override
    {
        log << (on ? QStringLiteral("always on top") : QStringLiteral("normal band"));
    }

    void setShape(const QRegion* region) override;

    FakeBrowserPane& fake(PaneId id) { return *panes[static_cast<int>(id)]; }

    struct Frame
    {
        FrameSpec spec;
        QRect rect;
        bool visible = false;
    };

    QStringList log;
    QImage background;
    std::array<std::optional<Frame>, FrameCount> frames;
    std::array<std::unique_ptr<FakeBrowserPane>, PaneCount> panes;
    std::optional<QRegion> shape;
    int sbW = 17;
    int sbH = 17;
    // Frame creation fails from this frame on (for the failure path).
    std::optional<FrameId> failFrameFrom;
};
