#pragma once

#include <QString>

// What the theme logic needs from the main window. The window implements it by
// forwarding to its widgets: the two theme arrows, the
// colour panel with its sliders and value labels, and the four
// recoloured surfaces it paints.
class ThemeView
{
public:
    enum class Arrow
    {
        Left,
        Right
    };

    virtual ~ThemeView() = default;

    // Loads the arrow's picture from the file; when it cannot be loaded the arrow
    // keeps the picture it has and false comes back.
    virtual bool setArrowImage(Arrow arrow, const QString& filePath) = 0;
    // Both arrows get the same tooltip.
    virtual void setArrowToolTips(const QString& text) = 0;

    virtual void setColourPanelVisible(bool visible) = 0;
    virtual bool isColourPanelVisible() const = 0;

    // Moves the sliders without reporting the move back (the logic already knows).
    virtual void setHueSlider(int value) = 0;
    virtual void setSaturationSlider(int value) = 0;
    // The value labels beside the sliders.
    virtual void setHueLabel(const QString& text) = 0;
    virtual void setSaturationLabel(const QString& text) = 0;

    // The recoloured pixels are ready in SkinSurfaces::shown(): paint the window's
    // background and the three caption buttons again.
    virtual void showRecolouredSurfaces() = 0;
};
