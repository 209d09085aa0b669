#pragma once

#include "popups/popupwindow.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class PopUpMessages;

// One notification: what it shows, and its animation state while a PopUpMessages
// collection shows it. While shown it owns exactly one popup window; after that
// window has closed it can be shown again. Hold it in a std::shared_ptr.
class PopUpMessage final : public std::enable_shared_from_this<PopUpMessage>,
                           private PopupWindowListener
{
    Q_DISABLE_COPY_MOVE(PopUpMessage)

public:
    // The system colour "button face".
    static constexpr std::uint32_t ButtonFace = 0x8000000Fu;

    PopUpMessage();
    ~PopUpMessage();

    const QString& Key() const { return m_key; }
    void setKey(const QString& value) { m_key = value; }
    const QString& Caption() const { return m_caption; }
    void setCaption(const QString& value) { m_caption = value; }
    const QString& Message() const { return m_message; }
    void setMessage(const QString& value) { m_message = value; }
    bool Clickable() const { return m_clickable; }
    void setClickable(bool value) { m_clickable = value; }
    std::uint32_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::uint32_t value) { m_foreColor = value; }
    std::uint32_t BackColor() const { return m_backColor; }
    void setBackColor(std::uint32_t value) { m_backColor = value; }
    const QImage& Logo() const { return m_logo; }
    void setLogo(const QImage& value) { m_logo = value; }
    const QImage& Background() const { return m_background; }
    void setBackground(const QImage& value) { m_background = value; }
    const QString& WavFile() const { return m_wavFile; }
    void setWavFile(const QString& value) { m_wavFile = value; }
    bool ProgressBar() const { return m_progressBar; }
    void setProgressBar(bool value) { m_progressBar = value; }
    std::int32_t Value() const { return m_value; }
    void setValue(std::int32_t value);
    bool Sticky() const { return m_sticky; }
    void setSticky(bool value) { m_sticky = value; }

    // True from Show until the window has closed, also while waiting for room.
    bool Visible() const { return m_window != nullptr; }
    // The user dragged the window away; the engine leaves it alone from then on.
    bool Disconnected() const;

    // Asks for a graceful close: the next refresh pass starts sliding it out.
    void ClosePopUp() { m_closeRequested = true; }

    // --- used by the collection ---
    void CreatePopup(PopUpMessages& parent);
    std::int64_t WindowHandle() const;
    PopUpMessages* Parent() const { return m_parent; }
    std::int32_t Percent() const { return m_percent; }
    void setPercent(std::int32_t value) { m_percent = value; }
    std::uint32_t ShownAt() const { return m_shownAt; }
    void setShownAt(std::uint32_t tick) { m_shownAt = tick; }
    bool FullyShown() const { return m_fullyShown; }
    void setFullyShown() { m_fullyShown = true; }
    bool CloseRequested() const { return m_closeRequested; }
    bool Finished() const { return m_percent == 0 && (m_fullyShown || m_closeRequested); }
    void MoveTo(int left, int top, int width, int height);
    void UpdateFade();
    void UnloadWindow();

    std::int32_t LastFadePercent() const { return m_lastFadePercent; }
    // The window while shown (tests and the host look at it), else null.
    PopupWindow* window() const { return m_window.get(); }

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
    PopUpMessages* m_parent = nullptr;
    std::unique_ptr<PopupWindow, void (*)(PopupWindow*)> m_window{nullptr, &disposeWindow};

    static void disposeWindow(PopupWindow* window)
    {
        if (window)
            window->dispose();
    }
};
