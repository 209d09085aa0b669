#pragma once

#include "base/programfolder.h"
#include "news/announcementpopups.h"

#include <QColor>

#include <memory>

class PopupSystem;

// The hidden popup host, created by the first popup an announcement asks for and
// kept until the main window closes. The main window calls release() when it
// unloads, which closes every popup still shown.
class LazyPopupHost final : public AnnouncementPopups
{
public:
    explicit LazyPopupHost(const ProgramFolder& folder);
    ~LazyPopupHost() override;
    LazyPopupHost(const LazyPopupHost&) = delete;
    LazyPopupHost& operator=(const LazyPopupHost&) = delete;

    void setShowDelay(int ms) override;
    void addPopup(const QString& msg) override;

    // Asks the newest popup on screen to close, as its close box does; false when
    // none is shown.
    bool closeNewest();

    // The colour theme's accent for popups, kept for a host not made yet.
    void setAccent(const QColor& accent);

    void release();
    bool isLoaded() const { return m_system != nullptr; }
    // The host while it is loaded, else null.
    PopupSystem* loaded() const { return m_system.get(); }

private:
    PopupSystem& system();

    ProgramFolder m_folder;
    std::unique_ptr<PopupSystem> m_system;
    QColor m_accent;
};
