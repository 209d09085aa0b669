#pragma once

#include "http/response.h"
#include "routes/context.h"

#include <QString>

namespace zavrek::server::routes {

// The ".live" forms of the data folder's files, made while they are sent: a live
// HLS window over a looped playlist, and endless MP3 radio and MPEG-TS streams
// from a file played over and over at its bit rate.
class StreamRoutes final
{
public:
    explicit StreamRoutes(Context& context) : m_context(context) {}
    Q_DISABLE_COPY_MOVE(StreamRoutes)

    // `relative`: the ".live" name asked for, inside the data folder. False when it
    // stands for nothing that can be sent.
    bool serve(const QString& relative, http::Response& res);

private:
    bool serveLivePlaylist(const QString& loopFile, http::Response& res);
    bool serveEndless(const QString& sourceFile, const QString& relative, http::Response& res);

    Context& m_context;
};

} // namespace zavrek::server::routes
