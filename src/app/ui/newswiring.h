#pragma once

struct AppServices;

// Announcements with their icon and popups (F7 shows the newest again, F8 closes
// the newest popup), and the options dialog.
void wireNewsAndOptions(AppServices& s);
