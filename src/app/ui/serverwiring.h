#pragma once

#include "base/serverbases.h"

#include <QString>

struct AppServices;

// The content, ticker and video servers from the command line (`cli`) and
// zavrek.conf; the lists bridge; and, when no content server is named, the
// program's own server on loopback, at the port of the last run when it is free.
// False with `error` set when the program cannot start.
bool startServers(AppServices& s, const ServerBases& cli, ServerBases& bases, QString& error);
