#pragma once

#include "content/pages.h"
#include "http/request.h"
#include "http/response.h"
#include "routes/context.h"
#include "routes/convertroute.h"
#include "routes/relayroute.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>

namespace zavrek::server::routes {

// One "/reklam/tavsiye.asp" request. No mail is sent; the request is only kept.
struct RecommendationRecord
{
    QDateTime when;
    QString from;
    // The menu language and the country the program sends ("lng" and "ulke").
    QString language;
    QString country;
    QString sender;
    int recipientCount = 0;
};

using Handler = std::function<void(const http::Request&, http::Response&)>;

// The program's pages: menu, player, ticker, announcements, colours, banners,
// recommendation and error panes, the guide's now/next lines and the index.
class PageRoutes final
{
public:
    PageRoutes(Context& context, const RelayRoute& relay, const ConvertRoute& convert);
    Q_DISABLE_COPY_MOVE(PageRoutes)

    // Each page's address (lower case, decoded) and what answers it.
    QHash<QString, Handler> table();

    QList<RecommendationRecord> recommendations() const;

private:
    void menu(const http::Request& req, http::Response& res, Language folder);
    void player(const http::Request& req, http::Response& res, bool fullScreen);
    void guideNow(const http::Request& req, http::Response& res);
    void colour(const http::Request& req, http::Response& res);
    void recommendation(const http::Request& req, http::Response& res);

    Context& m_context;
    const RelayRoute& m_relay;
    const ConvertRoute& m_convert;
    mutable QMutex m_recommendationMutex;
    QList<RecommendationRecord> m_recommendations;
};

} // namespace zavrek::server::routes
