#pragma once

#include "channel.h"
#include "serveroptions.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace zavrek::server {

// One "/reklam/tavsiye.asp" request. No mail is sent; the request is only kept.
struct RecommendationRecord
{
    QDateTime when;
    QString from;
    QString lng;
    QString ulke;
    QString sender;
    int recipientCount = 0;
};

// The reference content, ticker and video server in one: every page the program
// asks for, the channel list's media from the data folder and hls.js. Requests are
// answered on the HTTP library's worker threads.
class ContentServer
{
public:
    explicit ContentServer(ServerOptions options);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Binds the listening socket (port 0: any free one). Returns the port, 0 on failure.
    quint16 bind();
    // Answers requests until stop(); blocks the calling thread. Needs bind() first.
    bool serve();
    // Safe from any thread; serve() returns soon after.
    void stop();
    bool isRunning() const;
    quint16 port() const;

    // The channel list as the pages see it now (reloaded when the file changed).
    ChannelList channels() const;
    QList<RecommendationRecord> recommendations() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zavrek::server
