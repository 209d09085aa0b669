/*
 * Builds the popup services in declaration order, so the registry and the host receive members
 * that are already constructed, and releases the host before the services it refers to.
 */
#include "popups/ui/popupsystem.h"

#include "popups/popuphost.h"

PopupSystem::PopupSystem(const ProgramFolder& folder)
    : m_folder(folder), m_registry(m_systemTimers),
      m_host(std::make_unique<PopupHost>(m_folder, m_desktop, m_clock, m_registry))
{
}

PopupSystem::~PopupSystem()
{
    m_host.reset();
}

void PopupSystem::setAccent(const QColor& accent)
{
    m_host->setAccent(accent);
}

void PopupSystem::setShowDelay(int ms)
{
    m_host->setShowDelay(ms);
}

void PopupSystem::addPopup(const QString& msg)
{
    m_host->addPopup(msg);
}
