#pragma once

#include "panes/renderpath.h"

#include <QString>

#include <optional>

// Picks how panes are drawn, before the first web profile or view exists: the
// command line's --render (`asked`, empty when not given) wins over zavrek.conf's
// render=. std::nullopt with `error` set when the request names no path.
std::optional<RenderPath::Choice> chooseRenderPath(const QString& asked, const QString& conf,
                                                   QString& error);
