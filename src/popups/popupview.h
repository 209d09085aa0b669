#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>

// What a popup window reports to the item that shows it.
class PopupViewListener
{
public:
    // The message text was clicked.
    virtual void windowClick() = 0;
    // The content holder or the background picture was clicked.
    virtual void windowCloseGracefully() = 0;
    // The window is being closed, for any reason.
    virtual void windowClosing() = 0;

protected:
    ~PopupViewListener() = default;
};

// The window of one shown popup. Lengths and positions are in twips (1/1440 inch);
// colours are 0x00BBGGRR values, or a system colour index with the top bit set.
// The real one is a frameless top-most widget; tests use a recording fake.
class PopupView
{
public:
    virtual ~PopupView() = default;

    virtual void setListener(PopupViewListener* listener) = 0;
    // Makes the window a child of another native window (0: the desktop).
    virtual void setParentWindow(std::int64_t handle) = 0;
    virtual void setDirection(int direction) = 0;

    virtual void setOuterWidth(int twips) = 0;
    virtual void setOuterHeight(int twips) = 0;
    // The outer height the window actually took (a framed window keeps a minimum).
    virtual int outerHeight() const = 0;
    virtual double clientWidth() const = 0;
    virtual double clientHeight() const = 0;
    virtual void setLeft(int twips) = 0;
    virtual void setTop(int twips) = 0;

    virtual void setCaption(const QString& text, std::uint32_t colour) = 0;
    // `link`: underlined text and the pointing-hand pointer.
    virtual void setMessage(const QString& text, std::uint32_t colour, bool link) = 0;
    virtual void setBackColor(std::uint32_t colour) = 0;
    virtual void setLogo(const QImage& picture) = 0;
    virtual void setBackground(const QImage& picture) = 0;
    // The close box's pictures, released and pressed; a view keeps its own without.
    virtual void setClosePictures(const QImage& up, const QImage& down)
    {
        Q_UNUSED(up);
        Q_UNUSED(down);
    }
    virtual void setProgressBarVisible(bool visible) = 0;
    virtual void setProgressBarTag(const QString& tag) = 0;
    virtual void setProgressBarValue(int value) = 0;

    // Lays the content out for the full client size.
    virtual void resizeControls(int msgHeight, int msgWidth) = 0;
    // Docks the content to the edge that moves for the window's direction.
    virtual void alignHolder() = 0;

    virtual bool isShown() const = 0;
    virtual void showNoActivate() = 0;
    virtual void showTopMost() = 0;
    virtual void repaintNow() = 0;
    virtual void moveTo(int left, int top, int width, int height) = 0;
    virtual void hideWindow() = 0;
    // Closes at once; the listener's windowClosing runs before this returns.
    virtual void closeWindow() = 0;

    // True once the user has dragged the window somewhere else.
    virtual bool dragged() const = 0;
    virtual std::int64_t handle() const = 0;
    // Outer rectangle on the screen, in pixels.
    virtual QRect screenRect() const = 0;
    // Opacity 0 to 255; false where the window system cannot make windows translucent.
    virtual bool setTranslucency(int opacity) = 0;

    // The item lets go of the window. The window frees itself once that is safe
    // (possibly later, as this may run inside one of its own event handlers).
    virtual void dispose() = 0;
};
