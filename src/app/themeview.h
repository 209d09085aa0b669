#pragma once

#include <QString>

// What the theme logic needs from the main window. The window implements it by
// forwarding to its widgets: the two arrows `color_left` and `color_right`, the
// colour panel `Picture7` with its sliders and value labels, and the four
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
    // `Label1` and `Label3`.
    virtual void setHueLabel(const QString& text) = 0;
    virtual void setSaturationLabel(const QString& text) = 0;

    // The recoloured pixels are ready in SkinSurfaces::shown(): paint the window's
    // background and the three caption buttons again.
    virtual void showRecolouredSurfaces() = 0;
};
