#pragma once

#include "popups/popupview.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class PopupStack;

// One notification: what it shows, and its animation state while a PopupStack
// collection shows it. While shown it owns exactly one popup window; after that
// window has closed it can be shown again. Hold it in a std::shared_ptr.
class Popup final : public std::enable_shared_from_this<Popup>, private PopupViewListener
{
    Q_DISABLE_COPY_MOVE(Popup)

public:
    // The system colour "button face".
    static constexpr std::uint32_t ButtonFace = 0x8000000Fu;

    Popup();
    ~Popup();

    const QString& key() const { return m_key; }
    void setKey(const QString& value) { m_key = value; }
    const QString& caption() const { return m_caption; }
    void setCaption(const QString& value) { m_caption = value; }
    const QString& message() const { return m_message; }
    void setMessage(const QString& value) { m_message = value; }
    bool clickable() const { return m_clickable; }
    void setClickable(bool value) { m_clickable = value; }
    std::uint32_t foreColor() const { return m_foreColor; }
    void setForeColor(std::uint32_t value) { m_foreColor = value; }
    std::uint32_t backColor() const { return m_backColor; }
    void setBackColor(std::uint32_t value) { m_backColor = value; }
    const QImage& logo() const { return m_logo; }
    void setLogo(const QImage& value) { m_logo = value; }
    const QImage& closeUp() const { return m_closeUp; }
    void setClosePictures(const QImage& up, const QImage& down)
    {
        m_closeUp = up;
        m_closeDown = down;
    }
    const QImage& background() const { return m_background; }
    void setBackground(const QImage& value) { m_background = value; }
    const QString& wavFile() const { return m_wavFile; }
    void setWavFile(const QString& value) { m_wavFile = value; }
    bool progressBar() const { return m_progressBar; }
    void setProgressBar(bool value) { m_progressBar = value; }
    std::int32_t value() const { return m_value; }
    void setValue(std::int32_t value);
    bool sticky() const { return m_sticky; }
    void setSticky(bool value) { m_sticky = value; }

    // True from Show until the window has closed, also while waiting for room.
    bool isVisible() const { return m_window != nullptr; }
    // The user dragged the window away; the engine leaves it alone from then on.
    bool disconnected() const;

    // Asks for a graceful close: the next refresh pass starts sliding it out.
    void closePopup() { m_closeRequested = true; }

    // --- used by the collection ---
    void createPopup(PopupStack& parent);
    std::int64_t windowHandle() const;
    PopupStack* stack() const { return m_parent; }
    std::int32_t percent() const { return m_percent; }
    void setPercent(std::int32_t value) { m_percent = value; }
    std::uint32_t shownAt() const { return m_shownAt; }
    void setShownAt(std::uint32_t tick) { m_shownAt = tick; }
    bool fullyShown() const { return m_fullyShown; }
    void setFullyShown() { m_fullyShown = true; }
    bool closeRequested() const { return m_closeRequested; }
    bool finished() const { return m_percent == 0 && (m_fullyShown || m_closeRequested); }
    void moveTo(int left, int top, int width, int height);
    void updateFade();
    void unloadWindow();

    std::int32_t lastFadePercent() const { return m_lastFadePercent; }
    // The window while shown (tests and the host look at it), else null.
    PopupView* window() const { return m_window.get(); }

private:
    void windowClick() override;
    void windowCloseGracefully() override;
    void windowClosing() override;

    QString m_key;
    QString m_caption;
    QString m_message;
    bool m_clickable = false;
    std::uint32_t m_foreColor = 0;
    std::uint32_t m_backColor = ButtonFace;
    QImage m_logo;
    QImage m_closeUp;
    QImage m_closeDown;
    QImage m_background;
    QString m_wavFile;
    bool m_progressBar = false;
    std::int32_t m_value = 0;
    bool m_sticky = false;

    std::int32_t m_percent = 0;
    bool m_fullyShown = false;
    std::uint32_t m_shownAt = 0;
    bool m_closeRequested = false;
    std::int32_t m_lastFadePercent = 0;
    // Non-owning: the collection closes every window of its items before it goes,
    // and closing clears this.
    PopupStack* m_parent = nullptr;
    std::unique_ptr<PopupView, void (*)(PopupView*)> m_window{nullptr, &disposeWindow};

    static void disposeWindow(PopupView* window)
    {
        if (window)
            window->dispose();
    }
};
