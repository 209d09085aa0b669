#pragma once

#include "routes/pageroutes.h"
#include "service/serveroptions.h"

#include <QList>
#include <QString>

#include <memory>

namespace zavrek::server {

using routes::RecommendationRecord;

// The reference content, ticker and video server in one: every page the program
// asks for, the channel list's media from the data folder and hls.js. Requests are
// answered on the HTTP transport's worker threads.
class ContentServer
{
public:
    explicit ContentServer(ServerOptions options);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Listens (port 0: any free one) and answers from then on. Returns the port, 0
    // on failure.
    quint16 bind();
    // Blocks the calling thread until stop(), then ends every exchange. Needs bind() first.
    bool serve();
    // Safe from any thread; serve() returns soon after.
    void stop();
    bool isRunning() const;
    quint16 port() const;

    QList<RecommendationRecord> recommendations() const;

    // The user's lists, from any thread at any time; lists already held are not
    // fetched again unless their address changed.
    void setLists(const QList<ListSource>& lists);
    // Fetches a list again (empty id: all), in the background.
    void refreshList(const QString& id);
    QList<ListStatus> listStatuses() const;

    // A token that lets one request for that channel's stream past the access key
    // (see routes::AccessGate); empty when the server is open to all.
    QByteArray issueOnce(const QString& channelId);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zavrek::server
