#include "news/ui/lazypopuphost.h"

#include "popups/popup.h"
#include "popups/popuphost.h"
#include "popups/popupstack.h"
#include "popups/ui/popupsystem.h"

LazyPopupHost::LazyPopupHost(const ProgramFolder& folder) : m_folder(folder) {}

LazyPopupHost::~LazyPopupHost() = default;

PopupSystem& LazyPopupHost::system()
{
    if (!m_system) {
        m_system = std::make_unique<PopupSystem>(m_folder);
        if (m_accent.isValid())
            m_system->setAccent(m_accent);
    }
    return *m_system;
}

void LazyPopupHost::setAccent(const QColor& accent)
{
    m_accent = accent;
    // A host not made yet gets it when it is: the first popup must not wait for it.
    if (m_system)
        m_system->setAccent(accent);
}

void LazyPopupHost::setShowDelay(int ms)
{
    system().setShowDelay(ms);
}

void LazyPopupHost::addPopup(const QString& msg)
{
    system().addPopup(msg);
}

bool LazyPopupHost::closeNewest()
{
    if (!m_system)
        return false;
    PopupStack& shown = m_system->host().popups();
    if (shown.count() == 0)
        return false;
    shown.item(shown.count())->closePopup();
    return true;
}

void LazyPopupHost::release()
{
    m_system.reset();
}
