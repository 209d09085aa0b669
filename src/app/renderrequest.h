#pragma once

#include "panes/renderpath.h"

#include <QString>

#include <optional>

// Which rendering path the user asked for, and where: the command line wins over
// zavrek.conf, and an error names the place the bad word came from.
struct RenderRequest
{
    // std::nullopt when `text` names no path.
    std::optional<RenderPath::Request> request;
    // What was asked, as written.
    QString text;
    // "--render" or "zavrek.conf render=".
    QString source;

    // `commandLine` is --render's value, empty when not given; `conf` the text of
    // zavrek.conf.
    static RenderRequest resolve(const QString& commandLine, const QString& conf);
};
