#pragma once

#include "options/messenger.h"

#include <memory>

// The messenger automation object of this desktop, or null when there is none.
// Linux desktops have no messenger with a contact list the program could read,
// so this is always null here and the recommendation to contacts reports that
// the messenger must be online.
std::unique_ptr<Messenger> createDesktopMessenger();
