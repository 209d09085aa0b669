// Addresses of past programmes as panels and catch-up lists expect them, and the
// catch-up attributes of M3U lists that say which form a channel uses.

#include "content/catchup.h"
#include "content/playlist.h"

#include <QTest>
#include <QTimeZone>

using namespace zavrek::server;

// Registers the request type as a metatype, which QTest::addColumn<CatchupRequest> and QFETCH need
// before rows of it can be stored and fetched.
Q_DECLARE_METATYPE(zavrek::server::CatchupRequest)

namespace {

// Builds every test time in UTC from a Unix second count, so the expected digits below do not
// depend on the machine's own zone.
QDateTime utc(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

// Sunday 13 December 2026 18:00-18:45 UTC, watched the next day at 19:00 UTC.
constexpr qint64 start = 1797184800;
// 2700 seconds after start: a 45-minute programme, whose length appears as {duration}=2700,
// {duration:60}=45 and the Xtream duration 45.
constexpr qint64 end = 1797187500;
// 90000 seconds, or 25 hours, after start. So {offset:1} gives 90000 and {offset:3600} gives 25,
// and an archive of one day is too short for this programme while two days reach it.
constexpr qint64 now = 1797274800;

// Every row starts from this: the sample programme, the given kind, live address and source, and
// seven archive days, so the 25-hour-old programme is in reach unless a row narrows it.
CatchupRequest request(CatchupKind kind, const QString& live, const QString& source = {})
{
    CatchupRequest r;
    r.liveAddress = live;
    r.settings.kind = kind;
    r.settings.source = source;
    r.settings.days = 7;
    r.start = utc(start);
    r.end = utc(end);
    r.now = utc(now);
    return r;
}

// Takes the request by value and returns the changed copy, so rows can wrap a request() call
// directly; withDays and withTimes work the same way.
CatchupRequest withCorrection(CatchupRequest r, int minutes)
{
    r.settings.correctionMinutes = minutes;
    return r;
}

// Sets the archive's reach in days, for the rows that test it against the 25-hour age of the
// sample programme.
CatchupRequest withDays(CatchupRequest r, int days)
{
    r.settings.days = days;
    return r;
}

// Replaces start, end and now together, for rows about programmes yet to begin, running now,
// reversed or without times.
CatchupRequest withTimes(CatchupRequest r, const QDateTime& from, const QDateTime& to,
                         const QDateTime& at)
{
    r.start = from;
    r.end = to;
    r.now = at;
    return r;
}

// Xtream requests with the panel's zone and the login given apart from the address; the xc rows
// further down leave these empty, so the login is taken from the live address instead.
CatchupRequest panel(const QString& live, const QString& zone, const QString& id = {},
                     const QString& user = {}, const QString& password = {})
{
    CatchupRequest r = request(CatchupKind::Xtream, live);
    r.panelTimeZone = zone;
    r.streamId = id;
    r.user = user;
    r.password = password;
    return r;
}

} // namespace

// Two data-driven tests: the addresses catchupAddresses builds from a request, and the catch-up
// settings Playlist::parseText reads from an M3U header and entry.
class TestCatchup final : public QObject
{
    Q_OBJECT

private slots:
    void addresses_data();
    void addresses();
    void listAttributes_data();
    void listAttributes();
};

// Each row pairs a request with the exact list catchupAddresses must return; an empty list means
// no catch-up address, which is how every refused case shows.
void TestCatchup::addresses_data()
{
    QTest::addColumn<CatchupRequest>("request");
    QTest::addColumn<QStringList>("expected");

    // The live address that append, shift and the other kinds build on; the default kind uses only
    // its source and ignores it.
    const QString live = QStringLiteral("http://tv.example/live/ch.m3u8");

    // default: the source is the whole address.
    QTest::newRow("default: times in seconds")
        << request(CatchupKind::Default, live,
                   QStringLiteral("http://a/x?s={utc}&e={utcend}&n={lutc}&S=${start}&E=${end}"
                                  "&N=${now}&T=${timestamp}"))
        << QStringList{QStringLiteral("http://a/x?s=1797184800&e=1797187500&n=1797274800"
                                      "&S=1797184800&E=1797187500&N=1797274800&T=1797274800")};
    // {Y} {m} {d} {H} {M} {S} are the parts of the start in UTC: 1797184800 is 2026-12-13
    // 18:00:00.
    QTest::newRow("default: start's date and time parts")
        << request(CatchupKind::Default, live,
                   QStringLiteral("http://a/{Y}/{m}/{d}/{H}-{M}-{S}.ts"))
        << QStringList{QStringLiteral("http://a/2026/12/13/18-00-00.ts")};
    // {duration} is end minus start in seconds, 2700, and {duration:60} divides that by 60, giving
    // 45; {offset:N} is now minus start divided by N: 90000/1 = 90000 and 90000/3600 = 25.
    QTest::newRow("default: durations and offsets")
        << request(CatchupKind::Default, live,
                   QStringLiteral("http://a/x?d={duration}&m={duration:60}&o={offset:1}"
                                  "&h={offset:3600}"))
        << QStringList{QStringLiteral("http://a/x?d=2700&m=45&o=90000&h=25")};
    // A format after the colon uses the letters Y m d H M S and copies everything else, so
    // {utcend:YmdHMS} of 18:45 gives 20261213184500 and {lutc:H.M} of now gives 19.00.
    QTest::newRow("default: formatted times")
        << request(CatchupKind::Default, live,
                   QStringLiteral("http://a/{utc:Y-m-d_H:M:S}/{utcend:YmdHMS}/{lutc:H.M}"))
        << QStringList{QStringLiteral("http://a/2026-12-13_18:00:00/20261213184500/19.00")};
    {
        CatchupRequest r = request(CatchupKind::Default, live,
                                   QStringLiteral("http://a/play/{catchup-id}.m3u8?from={utc}"));
        // The guide's catchup-id fills {catchup-id}, while the other placeholders in the same
        // source are still filled as usual.
        r.catchupId = QStringLiteral("ev-42");
        QTest::newRow("default: the guide's catchup-id")
            << r << QStringList{QStringLiteral("http://a/play/ev-42.m3u8?from=1797184800")};
    }
    {
        CatchupRequest r = request(CatchupKind::Default, live,
                                   QStringLiteral("http://a/play/{catchup-id}.m3u8?from={utc}"));
        // A catchup-id with a slash, space, question mark, equals sign and non-ASCII letter is
        // percent-encoded whole: / becomes %2F, space %20, ? %3F, = %3D and ş its UTF-8 bytes
        // %C5%9F. It therefore cannot add path parts or query fields.
        r.catchupId = QStringLiteral("../x y?z=ş");
        QTest::newRow("default: a catchup-id stays one part of the address")
            << r
            << QStringList{
                   QStringLiteral("http://a/play/..%2Fx%20y%3Fz%3D%C5%9F.m3u8?from=1797184800")};
    }
    // Unknown names, a zero, negative or non-numeric divisor and an unclosed brace are all left in
    // the text as written; none of them is dropped, and none makes the address fail.
    QTest::newRow("default: unknown and unusable placeholders stay")
        << request(CatchupKind::Default, live,
                   QStringLiteral("http://a/{foo}/{duration:0}/{offset:x}/${bar}/{duration:-5}/{"))
        << QStringList{
               QStringLiteral("http://a/{foo}/{duration:0}/{offset:x}/${bar}/{duration:-5}/{")};
    // The default kind with an empty source has nothing to build from, so the result is no address
    // at all.
    QTest::newRow("default: no source, no address")
        << request(CatchupKind::Default, live) << QStringList{};

    // append: the source follows the live address.
    QTest::newRow("append") << request(CatchupKind::Append, live,
                                       QStringLiteral("?utc={utc}&lutc={lutc}"))
                            << QStringList{live +
                                           QStringLiteral("?utc=1797184800&lutc=1797274800")};

    // shift: the query-joining rule.
    QTest::newRow("shift: opens a query")
        << request(CatchupKind::Shift, live)
        << QStringList{live + QStringLiteral("?utc=1797184800&lutc=1797274800")};
    // An existing query is kept as it is, %25 included, and the catch-up fields are joined to it
    // with '&'.
    QTest::newRow("shift: joins the live address's query")
        << request(CatchupKind::Shift, live + QStringLiteral("?token=a%25b"))
        << QStringList{live + QStringLiteral("?token=a%25b&utc=1797184800&lutc=1797274800")};
    // A bare '?' gets no extra '&': the fields follow it directly.
    QTest::newRow("shift: after an empty query")
        << request(CatchupKind::Shift, live + QStringLiteral("?"))
        << QStringList{live + QStringLiteral("?utc=1797184800&lutc=1797274800")};
    // The fields go into the query ahead of the fragment, which stays at the end.
    QTest::newRow("shift: before a fragment")
        << request(CatchupKind::Shift, live + QStringLiteral("#x"))
        << QStringList{live + QStringLiteral("?utc=1797184800&lutc=1797274800#x")};

    // Corrections move the programme, not "now".
    QTest::newRow("correction: forward an hour and a half")
        << withCorrection(request(CatchupKind::Shift, live), 90)
        << QStringList{live + QStringLiteral("?utc=1797190200&lutc=1797274800")};
    // -120 minutes moves start and end back 7200 s, to 1797177600 and 1797180300, and the hour to
    // 16, while the duration stays 2700. The row above moves utc forward 5400 s but leaves lutc,
    // which is now, as it was.
    QTest::newRow("correction: back two hours")
        << withCorrection(request(CatchupKind::Default, live,
                                  QStringLiteral("http://a/{utc}-{utcend}/{H}/{duration}")),
                          -120)
        << QStringList{QStringLiteral("http://a/1797177600-1797180300/16/2700")};

    // The archive's reach.
    QTest::newRow("older than the archive's days")
        << withDays(request(CatchupKind::Shift, live), 1) << QStringList{};
    // With one day the 25-hour-old programme is out of reach; with two it is in.
    QTest::newRow("within the archive's days")
        << withDays(request(CatchupKind::Shift, live), 2)
        << QStringList{live + QStringLiteral("?utc=1797184800&lutc=1797274800")};
    // A start after now gives nothing. A programme already begun (now-600 to now+1200) gets an
    // address whose utc is 600 s before now.
    QTest::newRow("a programme yet to begin")
        << withTimes(request(CatchupKind::Shift, live), utc(now + 60), utc(now + 1800), utc(now))
        << QStringList{};
    QTest::newRow("the programme on now")
        << withTimes(request(CatchupKind::Shift, live), utc(now - 600), utc(now + 1200), utc(now))
        << QStringList{live + QStringLiteral("?utc=1797274200&lutc=1797274800")};
    // Zero archive days and the kind None both mean no catch-up at all.
    QTest::newRow("no archive days")
        << withDays(request(CatchupKind::Shift, live), 0) << QStringList{};
    QTest::newRow("no catch-up kind") << request(CatchupKind::None, live) << QStringList{};

    // Garbage.
    QTest::newRow("end before start")
        << withTimes(request(CatchupKind::Shift, live), utc(end), utc(start), utc(now))
        << QStringList{};
    // Default-constructed times, which are invalid, give no address, and so does an end before the
    // start.
    QTest::newRow("no times") << withTimes(request(CatchupKind::Shift, live), {}, {}, utc(now))
                              << QStringList{};
    // Shift builds on the live address, so without one there is nothing to build.
    QTest::newRow("shift without a live address")
        << request(CatchupKind::Shift, QString()) << QStringList{};

    // Flussonic.
    QTest::newRow("flussonic-hls keeps the token")
        << request(CatchupKind::FlussonicHls,
                   QStringLiteral("http://f.example/ch1/index.m3u8?token=a%2Fb"))
        << QStringList{
               QStringLiteral("http://f.example/ch1/archive-1797184800-2700.m3u8?token=a%2Fb")};
    // flussonic-ts turns .../mpegts or a bare stream name into .../timeshift_abs-<start>.ts and
    // keeps the port. flussonic-hls, above, puts archive-<start>-<duration>.m3u8 in place of the
    // last path part and keeps the query.
    QTest::newRow("flussonic-ts from mpegts")
        << request(CatchupKind::FlussonicTs, QStringLiteral("http://f.example/ch1/mpegts"))
        << QStringList{QStringLiteral("http://f.example/ch1/timeshift_abs-1797184800.ts")};
    QTest::newRow("flussonic-ts from the bare name")
        << request(CatchupKind::FlussonicTs, QStringLiteral("http://f.example:8080/ch1"))
        << QStringList{QStringLiteral("http://f.example:8080/ch1/timeshift_abs-1797184800.ts")};
    // Plain flussonic picks the form from the live address: a .m3u8 address gives the HLS archive,
    // an mpegts one gives the TS timeshift.
    QTest::newRow("flussonic follows an HLS live address")
        << request(CatchupKind::Flussonic, QStringLiteral("http://f.example/ch1/video.m3u8"))
        << QStringList{QStringLiteral("http://f.example/ch1/archive-1797184800-2700.m3u8")};
    QTest::newRow("flussonic follows an MPEG-TS live address")
        << request(CatchupKind::Flussonic, QStringLiteral("http://f.example/ch1/mpegts"))
        << QStringList{QStringLiteral("http://f.example/ch1/timeshift_abs-1797184800.ts")};
    // A path that is only a file name has no stream name, and a string without scheme and host is
    // no address; both give nothing.
    QTest::newRow("flussonic without a stream name")
        << request(CatchupKind::Flussonic, QStringLiteral("http://f.example/index.m3u8"))
        << QStringList{};
    QTest::newRow("flussonic of a non-address")
        << request(CatchupKind::Flussonic, QStringLiteral("ch1/index.m3u8")) << QStringList{};

    // Xtream panels: the start in the panel's zone, both forms, names escaped.
    QTest::newRow("xtream: Istanbul, escaped login")
        << panel(QStringLiteral("http://p.example:8080/live/u/p/123.ts"),
                 QStringLiteral("Europe/Istanbul"), QStringLiteral("123"), QStringLiteral("ay şe"),
                 QStringLiteral("p/w%2"))
        << QStringList{
               QStringLiteral("http://p.example:8080/timeshift/ay%20%C5%9Fe/p%2Fw%252/45/"
                              "2026-12-13:21-00/123.ts"),
               QStringLiteral("http://p.example:8080/streaming/timeshift.php?username=ay%20%C5%9Fe"
                              "&password=p%2Fw%252&stream=123&start=2026-12-13:21-00&duration=45")};
    // Each Xtream request gives two addresses, the path form and then the timeshift.php form, and
    // the path form keeps the live address's extension. In the row above, 18:00 UTC is 21:00 in
    // Istanbul (UTC+3), and the login is percent-encoded, the password's own '%' included, as %25.
    QTest::newRow("xtream: HLS live address")
        << panel(QStringLiteral("https://p.example/live/u/p/9.m3u8"),
                 QStringLiteral("Europe/Istanbul"), QStringLiteral("9"), QStringLiteral("u"),
                 QStringLiteral("p"))
        << QStringList{QStringLiteral("https://p.example/timeshift/u/p/45/2026-12-13:21-00/9.m3u8"),
                       QStringLiteral("https://p.example/streaming/timeshift.php?username=u"
                                      "&password=p&stream=9&start=2026-12-13:21-00&duration=45")};
    // Berlin goes from UTC+1 to UTC+2 at 01:00 UTC on 29 March 2026.
    QTest::newRow("xtream: Berlin before summer time")
        << withTimes(panel(QStringLiteral("http://p.example/live/u/p/5.ts"),
                           QStringLiteral("Europe/Berlin"), QStringLiteral("5"),
                           QStringLiteral("u"), QStringLiteral("p")),
                     utc(1774744200), utc(1774747800), utc(1774753200))
        << QStringList{QStringLiteral("http://p.example/timeshift/u/p/60/2026-03-29:01-30/5.ts"),
                       QStringLiteral("http://p.example/streaming/timeshift.php?username=u"
                                      "&password=p&stream=5&start=2026-03-29:01-30&duration=60")};
    // 1774747800 is 01:30 UTC, after the change, so 03:30 at UTC+2; the row above starts at 00:30
    // UTC, 01:30 at UTC+1, and lasts 3600 s, or 60 minutes. Here 2670 s, 44.5 minutes, is written
    // as 45.
    QTest::newRow("xtream: Berlin in summer time")
        << withTimes(panel(QStringLiteral("http://p.example/live/u/p/5.ts"),
                           QStringLiteral("Europe/Berlin"), QStringLiteral("5"),
                           QStringLiteral("u"), QStringLiteral("p")),
                     utc(1774747800), utc(1774747800 + 2670), utc(1774753200))
        << QStringList{QStringLiteral("http://p.example/timeshift/u/p/45/2026-03-29:03-30/5.ts"),
                       QStringLiteral("http://p.example/streaming/timeshift.php?username=u"
                                      "&password=p&stream=5&start=2026-03-29:03-30&duration=45")};
    // The correction moves the start before it is put in the panel's zone: 18:00 UTC minus 30
    // minutes is 17:30, which is 20:30 in Istanbul.
    QTest::newRow("xtream: correction in the panel's zone")
        << withCorrection(panel(QStringLiteral("http://p.example/live/u/p/5.ts"),
                                QStringLiteral("Europe/Istanbul"), QStringLiteral("5"),
                                QStringLiteral("u"), QStringLiteral("p")),
                          -30)
        << QStringList{QStringLiteral("http://p.example/timeshift/u/p/45/2026-12-13:20-30/5.ts"),
                       QStringLiteral("http://p.example/streaming/timeshift.php?username=u"
                                      "&password=p&stream=5&start=2026-12-13:20-30&duration=45")};
    // An unknown zone name falls back to UTC, so the start stays 18:00.
    QTest::newRow("xtream: an unknown zone is UTC")
        << panel(QStringLiteral("http://p.example/live/u/p/5.ts"), QStringLiteral("Mars/Olympus"),
                 QStringLiteral("5"), QStringLiteral("u"), QStringLiteral("p"))
        << QStringList{QStringLiteral("http://p.example/timeshift/u/p/45/2026-12-13:18-00/5.ts"),
                       QStringLiteral("http://p.example/streaming/timeshift.php?username=u"
                                      "&password=p&stream=5&start=2026-12-13:18-00&duration=45")};
    // xc with no login given: user and password come from the path /USER/PA%2FSS/77, the password
    // kept in the encoding it already has. The stream id is the last part, and the path form ends
    // in .ts when the address has no extension.
    QTest::newRow("xc: login from a short live address")
        << request(CatchupKind::Xtream, QStringLiteral("http://h.example:8000/USER/PA%2FSS/77"))
        << QStringList{
               QStringLiteral("http://h.example:8000/timeshift/USER/PA%2FSS/45/2026-12-13:18-00/"
                              "77.ts"),
               QStringLiteral("http://h.example:8000/streaming/timeshift.php?username=USER"
                              "&password=PA%2FSS&stream=77&start=2026-12-13:18-00&duration=45")};
    // With a /live/ prefix, the three parts after it are the user, the password and the stream id,
    // and .m3u8 carries over to the path form.
    QTest::newRow("xc: login from a live/ address")
        << request(CatchupKind::Xtream, QStringLiteral("http://h.example/live/USER/PASS/77.m3u8"))
        << QStringList{
               QStringLiteral("http://h.example/timeshift/USER/PASS/45/2026-12-13:18-00/77.m3u8"),
               QStringLiteral("http://h.example/streaming/timeshift.php?username=USER"
                              "&password=PASS&stream=77&start=2026-12-13:18-00&duration=45")};
    // '&' and '=' in the password are encoded, so the timeshift.php query keeps the whole password
    // in one field.
    QTest::newRow("xc: a login's & stays in its field")
        << request(CatchupKind::Xtream, QStringLiteral("http://h.example/live/u/p&q=1/7.ts"))
        << QStringList{
               QStringLiteral("http://h.example/timeshift/u/p%26q%3D1/45/2026-12-13:18-00/7.ts"),
               QStringLiteral("http://h.example/streaming/timeshift.php?username=u"
                              "&password=p%26q%3D1&stream=7&start=2026-12-13:18-00&duration=45")};
    // Fewer than three path parts, a last part that is no number (a%20b with a query after it) or
    // a string that is no address all give no Xtream address.
    QTest::newRow("xc: too short an address")
        << request(CatchupKind::Xtream, QStringLiteral("http://h.example/77.ts")) << QStringList{};
    QTest::newRow("xc: a stream id that is not one")
        << request(CatchupKind::Xtream, QStringLiteral("http://h.example/u/p/a%20b?c"))
        << QStringList{};
    QTest::newRow("xc: not an address")
        << request(CatchupKind::Xtream, QStringLiteral("u/p/77.ts")) << QStringList{};
}

// Compares the whole list, so both the order and the number of addresses are checked.
void TestCatchup::addresses()
{
    QFETCH(CatchupRequest, request);
    QFETCH(QStringList, expected);
    QCOMPARE(catchupAddresses(request), expected);
}

// The columns are the header line and the entry's attributes, then the kind as an int, the source,
// the days and the correction in minutes that the first channel must get.
void TestCatchup::listAttributes_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("correction");

    // A header without catch-up attributes, for rows about the entry alone.
    const QString plain = QStringLiteral("#EXTM3U");
    const int none = int(CatchupKind::None);

    // catchup-correction is given in hours and may have a fraction: -1.5 becomes -90 minutes.
    QTest::newRow("entry's own") << plain
                                 << QStringLiteral(
                                        "catchup=\"default\" catchup-source=\"http://a/{utc}?x=1\" "
                                        "catchup-days=\"3\" catchup-correction=\"-1.5\"")
                                 << int(CatchupKind::Default)
                                 << QStringLiteral("http://a/{utc}?x=1") << 3 << -90;
    // catchup-type is read like catchup; with no days given, the list's default applies, which the
    // other rows without days show as 7.
    QTest::newRow("catchup-type, days by default")
        << plain << QStringLiteral("catchup-type='flussonic-ts'") << int(CatchupKind::FlussonicTs)
        << QString() << Playlist::defaultCatchupDays << 0;
    // Kind names match in any letter case, and values may go unquoted.
    QTest::newRow("kinds in any case")
        << plain << QStringLiteral("catchup=APPEND catchup-source=?t={utc}")
        << int(CatchupKind::Append) << QStringLiteral("?t={utc}") << 7 << 0;
    // fs is read as the plain flussonic kind.
    QTest::newRow("fs") << plain << QStringLiteral("catchup=\"fs\"") << int(CatchupKind::Flussonic)
                        << QString() << 7 << 0;
    QTest::newRow("flussonic-hls") << plain << QStringLiteral("catchup=\"flussonic-hls\"")
                                   << int(CatchupKind::FlussonicHls) << QString() << 7 << 0;
    QTest::newRow("xc") << plain << QStringLiteral("catchup=\"xc\" catchup-days=\"2\"")
                        << int(CatchupKind::Xtream) << QString() << 2 << 0;
    // Attributes on the #EXTM3U line apply to every entry; a comma also works as the decimal mark,
    // so +2,5 hours becomes 150 minutes.
    QTest::newRow("header for every entry")
        << QStringLiteral("#EXTM3U url-tvg=\"g.xml\" catchup=\"shift\" catchup-days=\"5\" "
                          "catchup-correction=\"+2,5\"")
        << QString() << int(CatchupKind::Shift) << QString() << 5 << 150;
    // Entry and header merge one attribute at a time: the entry's kind and source, the header's
    // days.
    QTest::newRow("entry's kind wins, header's days stay")
        << QStringLiteral("#EXTM3U catchup=\"shift\" catchup-days=\"5\"")
        << QStringLiteral("catchup=\"append\" catchup-source=\"?u={utc}\"")
        << int(CatchupKind::Append) << QStringLiteral("?u={utc}") << 5 << 0;
    QTest::newRow("entry's alias wins over the header's name")
        << QStringLiteral("#EXTM3U catchup=\"shift\"") << QStringLiteral("catchup-type=\"xc\"")
        << int(CatchupKind::Xtream) << QString() << 7 << 0;
    // An entry's own days replace the header's, while the header's kind remains.
    QTest::newRow("entry's days win")
        << QStringLiteral("#EXTM3U catchup=\"shift\" catchup-days=\"5\"")
        << QStringLiteral("catchup-days=\"1\"") << int(CatchupKind::Shift) << QString() << 1 << 0;
    // timeshift and tvg-rec give the days. With no kind named, these rows get shift, or default
    // when a catchup-source is present.
    QTest::newRow("timeshift= days") << plain << QStringLiteral("timeshift=\"4\"")
                                     << int(CatchupKind::Shift) << QString() << 4 << 0;
    QTest::newRow("tvg-rec days with a source")
        << plain << QStringLiteral("tvg-rec=\"2\" catchup-source=\"http://a/{utc}\"")
        << int(CatchupKind::Default) << QStringLiteral("http://a/{utc}") << 2 << 0;
    QTest::newRow("header's tvg-rec") << QStringLiteral("#EXTM3U tvg-rec=3") << QString()
                                      << int(CatchupKind::Shift) << QString() << 3 << 0;
    // A kind that is not recognised gives None and zero days, even over the header's shift.
    QTest::newRow("an unknown kind")
        << plain << QStringLiteral("catchup=\"magic\" catchup-days=\"3\"") << none << QString() << 0
        << 0;
    QTest::newRow("an unknown kind beats the header's")
        << QStringLiteral("#EXTM3U catchup=\"shift\" catchup-days=\"5\"")
        << QStringLiteral("catchup=\"vod\"") << none << QString() << 0 << 0;
    // Days that do not parse, or that are negative, come out as 0 and leave the kind as it is.
    QTest::newRow("days that are no number")
        << plain << QStringLiteral("catchup=\"shift\" catchup-days=\"many\"")
        << int(CatchupKind::Shift) << QString() << 0 << 0;
    QTest::newRow("negative days") << plain << QStringLiteral("catchup=\"shift\" timeshift=-2")
                                   << int(CatchupKind::Shift) << QString() << 0 << 0;
    // An out-of-range correction is dropped to 0, and days beyond a year are held at 366.
    QTest::newRow("absurd correction")
        << plain << QStringLiteral("catchup=shift catchup-correction=1e9")
        << int(CatchupKind::Shift) << QString() << 7 << 0;
    QTest::newRow("more days than a year") << plain << QStringLiteral("catchup=shift tvg-rec=9999")
                                           << int(CatchupKind::Shift) << QString() << 366 << 0;
    // A source with a control character, or one over 2000 characters long, is dropped to empty
    // while the kind stays.
    QTest::newRow("a source with a control character is dropped")
        << plain << QStringLiteral("catchup=default catchup-source=\"http://a/\t{utc}\"")
        << int(CatchupKind::Default) << QString() << 7 << 0;
    QTest::newRow("an overlong source is dropped")
        << plain << QStringLiteral("catchup=default catchup-source=http://a/") + QString(2000, u'x')
        << int(CatchupKind::Default) << QString() << 7 << 0;
    // No attributes anywhere: None, an empty source and 0 days.
    QTest::newRow("none at all") << plain << QString() << none << QString() << 0 << 0;
}

void TestCatchup::listAttributes()
{
    QFETCH(QString, header);
    QFETCH(QString, entry);
    QFETCH(int, kind);
    QFETCH(QString, source);
    QFETCH(int, days);
    QFETCH(int, correction);

    // The entry under test, then one without #EXTINF that only the header speaks for.
    const QString text = header + QStringLiteral("\n#EXTINF:-1 tvg-id=\"x\" ") + entry +
                         QStringLiteral(",X\nhttp://tv.example/x.m3u8\n"
                                        "http://tv.example/bare.m3u8\n");
    // Parses the whole text as one list, so the header's attributes reach both of the channels.
    const auto result = Playlist::parseText(text);
    // Two channels: the #EXTINF entry and the bare address line after it, which is a channel of
    // its own.
    QCOMPARE(result.channels.size(), 2);
    const Catchup& c = result.channels[0].catchup;
    QCOMPARE(int(c.kind), kind);
    QCOMPARE(c.source, source);
    QCOMPARE(c.days, days);
    QCOMPARE(c.correctionMinutes, correction);

    // An address without #EXTINF has what the header alone gives.
    if (entry.isEmpty()) {
        // Only the rows with an empty entry check the bare channel, since elsewhere the entry's
        // own attributes would differ from what the header gives.
        const Catchup& bare = result.channels[1].catchup;
        QCOMPARE(int(bare.kind), kind);
        QCOMPARE(bare.source, source);
        QCOMPARE(bare.days, days);
        QCOMPARE(bare.correctionMinutes, correction);
    }
}

// The catch-up code needs no GUI, so the test runs without a QApplication.
QTEST_GUILESS_MAIN(TestCatchup)
#include "tst_server_catchup.moc"
