/*
 * Fake playback views that keep state in public fields. FakePlaybackView stores the player frame,
 * news frame and full-screen button visibility and logs each change in call order, calling an
 * optional observer at each entry. FakeTickerView stores the ticker's caption, colour and
 * underline and counts caption updates. FakeFullScreenView hands out a fake pane and runs its
 * close callback only when the test calls close.
 */
#pragma once

#include "panes/tickerview.h"
#include "playback/fullscreenview.h"
#include "playback/playbackview.h"
#include "support/fakebrowserpane.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

// Records what the menu-title protocol shows.
class FakePlaybackView final : public PlaybackView
{
public:
    // Called with every entry as it is logged, to look at other state right then.
    std::function<void(const QString&)> observer;

    void setPlayerFrameVisible(bool visible) override
    {
        playerFrameVisible = visible;
        // Both the log and the observer are served through note, so every visibility change
        // appears in both.
        note(visible ? QStringLiteral("playerFrame show") : QStringLiteral("playerFrame hide"));
    }
    void setAnnouncementFrameVisible(bool visible) override
    {
        announcementFrameVisible = visible;
        note(visible ? QStringLiteral("newsFrame show") : QStringLiteral("newsFrame hide"));
    }
    // The caption is stored but never logged, so the log holds only show and hide entries.
    void setNowPlayingCaption(const QString& caption) override { nowPlaying = caption; }
    void setFullScreenButtonShown(bool shown) override
    {
        fullScreenButtonShown = shown;
        note(shown ? QStringLiteral("fullScreenButton show")
                   : QStringLiteral("fullScreenButton hide"));
    }

    bool playerFrameVisible = false;
    bool announcementFrameVisible = false;
    bool fullScreenButtonShown = false;
    QString nowPlaying = QStringLiteral("Lütfen, menülerden izlemek istediğiniz içeriği seçiniz");
    QStringList log;

private:
    // The entry is appended before the observer runs, so an observer that reads log finds its own
    // entry last.
    void note(const QString& entry)
    {
        log << entry;
        if (observer)
            observer(entry);
    }
};

class FakeTickerView final : public TickerView
{
public:
    void setTickerCaption(const QString& text) override
    {
        caption = text;
        // Counts every call, even one that repeats the same text, so tests can catch redundant
        // updates.
        ++captionUpdates;
    }
    void setTickerColour(const QColor& c) override { colour = c; }
    void setTickerUnderlined(bool u) override { underlined = u; }

    QString caption;
    int captionUpdates = 0;
    // Stays this green until setTickerColour is called.
    QColor colour = QColor(0, 128, 0);
    bool underlined = false;
};

// A full-screen window without a screen: its pane is a fake, closing is up to
// the test.
class FakeFullScreenView final : public FullScreenView
{
public:
    explicit FakeFullScreenView(std::function<void()> closed) : m_closed(std::move(closed)) {}

    BrowserPane* pane() override { return &fakePane; }
    void showAndFocus() override { ++shows; }
    // The QObject lives exactly as long as the fake; dispose only raises a flag and destroys
    // nothing.
    QObject* lifetimeObject() override { return &life; }
    void dispose() override { disposed = true; }

    void close()
    {
        // std::exchange empties m_closed before the call, so a second close, or one made from
        // inside the callback, does nothing.
        if (auto closed = std::exchange(m_closed, nullptr))
            closed();
    }

    FakeBrowserPane fakePane{QStringLiteral("FullScreenWindow.bannerPane")};
    QObject life;
    int shows = 0;
    bool disposed = false;

private:
    std::function<void()> m_closed;
};
