#pragma once

#include "base/panetimer.h"
#include "base/programfolder.h"
#include "base/programstate.h"
#include "base/settingsfiles.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AnnouncementIcon;
class AnnouncementPopups;
class BrowserPane;

// Polls the announcement page in the hidden pane `newsPane`, and treats every
// piece of its body that differs from the last stored announcement as new: the
// icon starts blinking, a popup shows it when the settings allow, "news.dat" keeps
// it and "newsarchive.dat" gets it with date and time.
//
// Wiring in the main window:
//  - construct it once the program state, the program folder and the panes exist
//    (the state's `language` and content base are read at every poll, so a later load
//    step that changes them is seen);
//  - call start() right after the load step has sent newsPane to its first page
//    (it starts the 59000 ms poll `newsPollTimer`); call stop() in the close sequence;
//  - the options dialog calls stopBlinking() when it opens, and so does a click on
//    the icon;
//  - every completed navigation of newsPane is examined; nothing to connect.
class AnnouncementPoller final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnnouncementPoller)

public:
    using Now = std::function<QDateTime()>;

    static constexpr int kPollIntervalMs = 59000;
    static constexpr int kBlinkIntervalMs = 500;
    static constexpr int kPopupShowDelayMs = 10000;
    // New announcements taken from one page; the rest are left out (and logged).
    static constexpr int kMaxNewPerExamination = 20;

    // `state`, `folder`, `newsPane`, `icon` and `popups` must outlive this object.
    // `timers` makes newsPollTimer and newsBlinkTimer (in that order). `now` gives the local date
    // and time for the archive; `dateSeparator` is the user's ("." or "/").
    AnnouncementPoller(const ProgramState& state, const ProgramFolder& folder,
                       BrowserPane& newsPane, AnnouncementIcon& icon, AnnouncementPopups& popups,
                       const PaneTimerFactory& timers, Now now = &QDateTime::currentDateTime,
                       QChar dateSeparator = systemDateSeparator(), QObject* parent = nullptr);
    ~AnnouncementPoller() override;

    // newsPollTimer on / off.
    void start();
    void stop();
    bool isPolling() const;

    // One tick of newsPollTimer: newsPane goes to the announcement page with a fresh token.
    void poll();
    // The address poll() navigates to for `token`.
    QString pollAddress(int token) const;

    // Examines a page body, as read after a completed navigation.
    void examineBody(const std::optional<QString>& body);

    // The stored announcement once more, as a popup exactly as a new one shows
    // (only when the settings allow popups, for as long). False when nothing is
    // stored or popups are turned off.
    bool showNewestAgain();

    // newsBlinkTimer off and the icon hidden: the user has seen the announcements.
    void stopBlinking();
    bool isBlinking() const;

    // Archive stamp: "dd.mm.yyyy-hh:mm:ss " with the given date separator; 20
    // characters with one-character separators.
    static QString archiveStamp(const QDateTime& when, QChar dateSeparator,
                                QChar timeSeparator = QLatin1Char(':'));
    // "." when the system's short date format separates with full stops, else "/".
    static QChar systemDateSeparator();
    static QChar dateSeparatorOf(const QString& shortDateFormat);

    // `text` with its HTML character references (&amp;, &lt;, &#233;, &#xE9;, ...)
    // turned into the characters they stand for.
    static QString decodeCharacterReferences(const QString& text);

    // The stored announcement: the first field of "news.dat", empty when the file
    // is missing or unreadable.
    static QString storedAnnouncement(const ProgramFolder& folder);

private:
    void onNavigateComplete();
    void blink();
    void handleNewItem(const QString& item);
    // A popup for `item` when the settings allow popups; whether one was asked for.
    bool popUp(const QString& item);

    const ProgramState& m_state;
    const ProgramFolder& m_folder;
    SettingsFiles m_settings;
    QPointer<BrowserPane> m_newsPane;
    AnnouncementIcon& m_icon;
    AnnouncementPopups& m_popups;
    std::unique_ptr<PaneTimer> m_pollTimer;
    std::unique_ptr<PaneTimer> m_blinkTimer;
    Now m_now;
    QChar m_dateSeparator;
};
