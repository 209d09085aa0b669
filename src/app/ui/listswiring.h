#pragma once

struct AppServices;

// The list window (its button and Ctrl+L), drops on the window and addresses
// handed over the session bus by later starts of the program.
void wireLists(AppServices& s);
