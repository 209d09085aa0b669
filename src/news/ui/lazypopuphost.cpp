#include "news/ui/lazypopuphost.h"

#include "popups/ui/popupsystem.h"

LazyPopupHost::LazyPopupHost(const ProgramFolder& folder) : m_folder(folder) {}

LazyPopupHost::~LazyPopupHost() = default;

PopupSystem& LazyPopupHost::system()
{
    if (!m_system)
        m_system = std::make_unique<PopupSystem>(m_folder);
    return *m_system;
}

void LazyPopupHost::setShowDelay(int ms)
{
    system().setShowDelay(ms);
}

void LazyPopupHost::addPopup(const QString& msg)
{
    system().addPopup(msg);
}

void LazyPopupHost::release()
{
    m_system.reset();
}
