#pragma once

#include <QString>

// The address of a recommendation request to the content server: the server
// mails a recommendation of the program from `sender` to every address of
// `recipients` (";"-separated).
class RecommendationRequest
{
public:
    // contentBase + "/reklam/tavsiye.asp?from=prg&lng=" + lng + "&ulke=" + ulke +
    // "&ad=" + sender + "&email=" + recipients. Plain addresses and the ";"
    // separators go in as they are; characters that would end or change the
    // query ('&', '#', '+', '=', '%', blanks, non-ASCII) are percent-encoded so
    // that each value reaches the server intact and cannot add keys of its own.
    static QString address(const QString& contentBase, const QString& language,
                           const QString& country, const QString& sender,
                           const QString& recipients);

    // One value as it is put into the query.
    static QString encodeValue(const QString& value);
};
