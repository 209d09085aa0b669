/*
 * Supplies no messenger on this desktop, so callers must handle a null result.
 */
#include "desktop/desktopmessenger.h"

std::unique_ptr<Messenger> createDesktopMessenger()
{
    return nullptr;
}
