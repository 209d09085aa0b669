/*
 * Small fakes for tests. FakeClock is a clock moved only by hand. FakeExternalBrowser records each
 * URL it is asked to open. FakeMessageBoxes records each box and answers every question with a set
 * value. TempHome is a temporary folder that goes away with the object.
 */
#pragma once

#include "base/clock.h"
#include "base/messageboxes.h"
#include "panes/externalbrowser.h"

#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>

// A clock that moves only when the test says so.
class FakeClock final : public Clock
{
public:
    std::uint32_t tickCount() const override { return now; }
    // Unsigned addition wraps at 2^32, so a test can carry the tick count across the wrap.
    void advance(std::uint32_t ms) { now += ms; }
    // Starts at 1000 rather than 0.
    std::uint32_t now = 1000;
};

class FakeExternalBrowser final : public ExternalBrowser
{
public:
    bool open(const QString& url) override
    {
        opened << url;
        // Every URL is recorded, including ones isOpenable turns down.
        return isOpenable(url);
    }
    QStringList opened;
};

// Records every box; questions are answered with `answer`.
class FakeMessageBoxes final : public MessageBoxes
{
public:
    void information(const QString& text) override { shown << text; }
    bool question(const QString& text) override
    {
        asked << text;
        return answer;
    }
    QStringList shown;
    QStringList asked;
    bool answer = true;
};

// A throw-away program folder.
class TempHome
{
public:
    // Q_ASSERT checks only in debug builds; in a release build an invalid folder goes unnoticed
    // here.
    TempHome() { Q_ASSERT(m_dir.isValid()); }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
