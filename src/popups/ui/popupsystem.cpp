#include "popups/ui/popupsystem.h"

#include "popups/frmmain.h"

PopupSystem::PopupSystem(const ProgramFolder& folder)
    : m_folder(folder), m_registry(m_systemTimers),
      m_host(std::make_unique<frmMain>(m_folder, m_desktop, m_clock, m_registry))
{
}

PopupSystem::~PopupSystem()
{
    m_host.reset();
}

void PopupSystem::setShowDelay(int ms)
{
    m_host->setShowDelay(ms);
}

void PopupSystem::AddPopup(const QString& msg)
{
    m_host->AddPopup(msg);
}
