#pragma once

#include <QString>

namespace zavrek {

// A provider panel's standard addresses for a login (server address, user name,
// password): the channel list
//   SERVER/get.php?username=U&password=P&type=m3u_plus&output=ts
// and the guide
//   SERVER/xmltv.php?username=U&password=P
// The server may be given with or without "http://" and a trailing slash, and
// with a folder the panel lives under. User name and password are
// percent-encoded. Empty when the server address is not one.
struct ProviderAddresses
{
    QString playlist;
    QString guide;
};

ProviderAddresses providerAddresses(const QString& server, const QString& user,
                                    const QString& password);

} // namespace zavrek
