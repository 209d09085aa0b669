#pragma once

#include "base/panetimer.h"
#include "playback/channelinfo.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class BrowserPane;
struct MediaReport;
class ChannelOverlayView;
class QJsonObject;

// Changing channels without the mouse (the keys are the key table's): the next
// and previous channel, typed numbers, the channel watched before, the desktop's
// Next and Previous. The channel list
// belongs to the menu page: this asks the page (through the media-control
// script's world, never through the title) and the page answers with a
// selection exactly as a click makes it. Numbers and names for the on-screen
// entry and the banner come back as the script's reports. A page without the
// "zavrek-channels" meta does not switch; the keys then say so once.
class ChannelSwitcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChannelSwitcher)

public:
    // A typed number tunes after this pause.
    static constexpr int kEntryPauseMs = 1500;
    // How long the banner and messages stay over the picture.
    static constexpr int kBannerMs = 3000;
    // Enough for 50,000 channels and a few more.
    static constexpr int kMaxDigits = 5;

    // `menu` is the menu pane; `view` must outlive this object.
    ChannelSwitcher(BrowserPane* menu, ChannelOverlayView& view, const PaneTimerFactory& timers,
                    QObject* parent = nullptr);
    ~ChannelSwitcher() override;

    // The channel id of a menu title ("id=<id>*son..."); empty for anything else.
    static QString channelId(const QString& selection);

    // The selection changed (a click, an answer to a request, the program).
    void onSelection(const QString& selection);

    // Whether the menu page switches channels: known once its document is read.
    bool canSwitch() const { return m_supported.value_or(false); }
    bool isEntering() const { return !m_entry.isEmpty(); }
    const ChannelInfo& current() const { return m_current; }

    void step(int delta);
    void last();
    void typeDigit(int digit);
    void eraseDigit();
    // Tunes to the typed number now.
    void commitEntry();
    // Returns false when nothing was being typed.
    bool cancelEntry();
    // A short text over the picture (not while a number is being typed).
    void showMessage(const QString& text);
    // The banner again, with the stream's figures.
    void showInfo();

signals:
    // canSwitch() changed.
    void availabilityChanged(bool canSwitch);
    // The menu page described the channel that now plays.
    void described(const ChannelInfo& info);
    // `I` was pressed: the player page is to draw the stream's figures.
    void infoRequested();

private:
    void onReport(const MediaReport& report);
    void onAnswer(const QJsonObject& answer);
    bool ready();
    void request(const QJsonObject& body);
    void showEntry();

    QPointer<BrowserPane> m_menu;
    ChannelOverlayView& m_view;
    std::unique_ptr<PaneTimer> m_entryTimer;
    std::unique_ptr<PaneTimer> m_overlayTimer;
    std::optional<bool> m_supported;
    bool m_toldUnsupported = false;
    QString m_currentId;
    ChannelInfo m_current;
    ChannelInfo m_previous;
    QString m_entry;
    QString m_entryName;
};
