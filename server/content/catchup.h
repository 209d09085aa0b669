#pragma once

#include "content/channel.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zavrek::server {

// The address of a past programme ("catch-up", "archive"), built as the panels
// and the channel lists that carry catch-up attributes expect it. Pure: no
// clock, no network, no state; the caller passes "now".
//
// Times in the address are Unix seconds unless a form says otherwise; START and
// END are the programme's start and end moved by the correction; NOW is not
// moved; DURATION = END - START in seconds, MINUTES = DURATION / 60 rounded up.
//
//   Default        the source with its placeholders filled
//   Append         the live address followed by the filled source
//   Shift          the live address + "?utc=START&lutc=NOW" ("&" instead of "?"
//                  when the live address already has a query)
//   FlussonicHls   .../NAME/archive-START-DURATION.m3u8
//   FlussonicTs    .../NAME/timeshift_abs-START.ts
//   Flussonic      as FlussonicHls when the live address's path ends in
//                  ".m3u8", else as FlussonicTs
//                  (.../NAME is the live address without a last segment that is
//                  "mpegts" or ends in ".m3u8" or ".ts"; the live address's
//                  query, a token, is kept)
//   Xtream         first  SCHEME://HOST/timeshift/USER/PASS/MINUTES/
//                         YYYY-MM-DD:HH-MM/ID.ts (".m3u8" when the live address
//                         is HLS), start in the panel's time zone
//                  second SCHEME://HOST/streaming/timeshift.php?username=USER&
//                         password=PASS&stream=ID&start=YYYY-MM-DD:HH-MM&
//                         duration=MINUTES
//                  USER, PASS and ID are the request's when it gives them (a
//                  panel's channel), else read from a live address of the form
//                  .../USER/PASS/ID or .../live/USER/PASS/ID.ts|.m3u8 (the
//                  "xc" kind of a list); USER and PASS percent-encoded, ID
//                  letters, digits, "_" and "-" only. Without a time zone, or
//                  with one the machine does not know, UTC.
//
// Placeholders, in Default and Append sources:
//   {utc} ${start}            START          {utcend} ${end}   END
//   {lutc} ${now} ${timestamp} NOW
//   {Y} {m} {d} {H} {M} {S}   START's year (4 digits), month, day, hour,
//                             minute, second in UTC (2 digits)
//   {duration}                DURATION       {duration:N}  DURATION / N
//   {offset:N}                (NOW - START) / N
//   {utc:FORMAT} {utcend:FORMAT} {lutc:FORMAT}   START, END, NOW in UTC with
//                             the letters Y m d H M S of FORMAT replaced as above
//   {catchup-id}              the guide programme's catchup-id, percent-encoded
// A placeholder it does not know, or an N that is not a positive whole number,
// stays as written.
struct CatchupRequest
{
    // The channel's live stream address.
    QString liveAddress;
    Catchup settings;
    // The programme, in UTC.
    QDateTime start;
    QDateTime end;
    QDateTime now;
    // The guide programme's catchup-id attribute, if any.
    QString catchupId;
    // Xtream panels: server_info.timezone of player_api.php ("Europe/Istanbul").
    QString panelTimeZone;
    QString streamId;
    QString user;
    QString password;
};

// The addresses to try, in order (two for Xtream, else one); empty when the
// channel has no archive, the programme has not begun yet or began before the
// archive's first day, or an input makes no address.
QStringList catchupAddresses(const CatchupRequest& request);

// The catch-up kind a list names (catchup= / catchup-type=), in any case; None
// for a word it does not know.
CatchupKind catchupKindFromWord(const QString& word);

// Days of catchup-days= / timeshift= / tvg-rec=: a whole positive number (more
// than a year counts as a year); 0 for anything else.
int catchupDays(const QString& text);

} // namespace zavrek::server
