/*
 * Turns a channel's address into one continuous run of bytes in m_out, which the owner drains with
 * read() after readyRead. Exactly one GuardedFetch runs at a time in m_fetch, and m_want says what
 * its answer is for; onAnswered, then onRawBytes or onBody, route the answer. A raw stream is
 * passed straight through until it ends. An HLS playlist goes through takePlaylist, which queues
 * the segments not yet taken in m_queue, and pump then starts the next key, map or segment fetch,
 * or arms m_reload to read the playlist again. failedOnce skips a piece and counts failures in a
 * row, and finish stops everything once and emits finished.
 */
#include "relay/streamreader.h"

#include "relay/guardedfetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace zavrek::server {

namespace {

// A playlist larger than this is no playlist; a segment larger than this is no
// segment of a live stream.
constexpr qsizetype maxPlaylist = 4 * 1024 * 1024;
constexpr qsizetype maxSegment = 64 * 1024 * 1024;
// The reader waits while this much is not yet taken.
constexpr qsizetype maxAhead = 16 * 1024 * 1024;
// Failures in a row before the stream counts as gone.
constexpr int maxFailures = 4;
// A live playlist that brings nothing new for this long has stopped.
constexpr qint64 stalledMs = 30000;

// Value of attribute `name` in an HLS tag line, quotes dropped, and empty when absent. The name
// must follow the tag's colon or a comma, so for
// "#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=900000,BANDWIDTH=1280000" asking for BANDWIDTH gives
// "1280000", not the average.
QString attribute(const QString& line, const QString& name)
{
    const QRegularExpression re(QStringLiteral("(?:^|[:,])%1=(\"[^\"]*\"|[^,]*)").arg(name));
    QString value = re.match(line).captured(1);
    if (value.startsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

// AES-128-CBC with PKCS#7 padding, as HLS encrypts whole segments.
std::optional<QByteArray> decrypt(const QByteArray& data, const QByteArray& key,
                                  const QByteArray& iv)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    // EVP_DecryptUpdate may write up to a block more than it is given, so the buffer has that
    // room; the resize below cuts it to what was really written.
    QByteArray out(data.size() + 16, Qt::Uninitialized);
    int n = 0, total = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (!ctx ||
        !EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                            reinterpret_cast<const unsigned char*>(key.constData()),
                            reinterpret_cast<const unsigned char*>(iv.constData())) ||
        !EVP_DecryptUpdate(ctx.get(), o, &n,
                           reinterpret_cast<const unsigned char*>(data.constData()),
                           int(data.size())))
        return std::nullopt;
    total = n;
    // The final step checks and strips the PKCS#7 padding. A padding that does not check out fails
    // here, and the caller counts the segment as a failure.
    if (!EVP_DecryptFinal_ex(ctx.get(), o + total, &n))
        return std::nullopt;
    out.resize(total + n);
    return out;
}

} // namespace

StreamReader::StreamReader(Channel channel, QObject* parent)
    : QObject(parent), m_channel(std::move(channel)),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    // pump arms the reload anew each time the queue runs dry, so it fires once; pump treats an
    // active timer as work pending.
    m_reload.setSingleShot(true);
    connect(&m_reload, &QTimer::timeout, this, [this] {
        m_want = Want::Playlist;
        fetch(m_playlist);
    });
    // Time since the playlist last brought a new segment, for the stalled check in takePlaylist.
    m_sinceNew.start();
    // After the constructor: whoever made it connects first.
    QTimer::singleShot(0, this, [this] { fetch(QUrl(m_channel.url)); });
}

StreamReader::~StreamReader()
{
    m_fetch.reset();
}

QByteArray StreamReader::read()
{
    QByteArray out;
    // The swap hands over the whole buffer and leaves m_out empty. pump stops while more than
    // maxAhead waits unread and nothing else restarts it, so reading from an idle HLS reader
    // schedules it again; a raw reader keeps its one fetch running and needs no pump.
    out.swap(m_out);
    // It waited for the bytes to be taken.
    if (!m_finished && !m_fetch && !m_reload.isActive() && !m_raw)
        QTimer::singleShot(0, this, &StreamReader::pump);
    return out;
}

void StreamReader::finish(const QString& why)
{
    // Runs once, so later calls keep the first reason. The fetch is freed with deleteLater because
    // finish is often reached from that fetch's own signal.
    if (m_finished)
        return;
    m_finished = true;
    m_error = why;
    m_reload.stop();
    if (m_fetch) {
        m_fetch->disconnect(this);
        m_fetch.release()->deleteLater();
    }
    emit finished();
}

void StreamReader::failedOnce(const QString& why)
{
    // The failed fetch is let go as in finish, so the pump below sees no fetch running.
    if (m_fetch) {
        m_fetch->disconnect(this);
        m_fetch.release()->deleteLater();
    }
    m_lastFailure = why;
    // m_failures is cleared when a segment is delivered or a playlist brings new segments, so with
    // maxFailures at 4 the fourth failure in a row ends the stream with its reason.
    if (++m_failures >= maxFailures)
        return finish(why);
    // A live stream goes on without the piece it could not have.
    if ((m_want == Want::Segment || m_want == Want::Key || m_want == Want::Map) &&
        !m_queue.isEmpty())
        m_queue.removeFirst();
    pump();
}

void StreamReader::fetch(const QUrl& url)
{
    // Any earlier fetch is cut loose first, so a superseded fetch's signals never reach this
    // object, and m_body starts empty for the new answer.
    if (m_fetch) {
        m_fetch->disconnect(this);
        m_fetch.release()->deleteLater();
    }
    m_body.clear();
    m_fetch = std::make_unique<GuardedFetch>(*m_network, m_channel, url);
    connect(m_fetch.get(), &GuardedFetch::answered, this, &StreamReader::onAnswered);
    connect(m_fetch.get(), &GuardedFetch::readyRead, this,
            [this] { m_raw ? onRawBytes() : onBody(); });
    connect(m_fetch.get(), &GuardedFetch::finished, this,
            [this] { m_raw ? onRawBytes() : onBody(); });
    // A GuardedFetch may settle inside its constructor, before the connections above could carry a
    // signal. onAnswered is then queued, and it is skipped if another fetch has replaced this one
    // in the meantime.
    if (m_fetch->outcome() != GuardedFetch::Outcome::Waiting)
        QTimer::singleShot(0, this, [this, f = m_fetch.get()] {
            if (m_fetch.get() == f)
                onAnswered();
        });
}

void StreamReader::onAnswered()
{
    GuardedFetch& f = *m_fetch;
    // When no answer came at all, only the very first address ends the stream outright; a playlist
    // reload, key, map or segment counts as one failure.
    if (f.outcome() != GuardedFetch::Outcome::Answered) {
        if (m_want == Want::First || m_want == Want::Playlist)
            return m_want == Want::First ? finish(f.error()) : failedOnce(f.error());
        return failedOnce(f.error());
    }
    if (f.status() < 200 || f.status() >= 300) {
        const QString why = QStringLiteral("HTTP %1 from %2").arg(f.status()).arg(f.url().host());
        return m_want == Want::First ? finish(why) : failedOnce(why);
    }
    // Only the first answer decides the kind. A content type containing "mpegurl", or a path
    // ending in .m3u8 or .m3u, means HLS; anything else, such as video/mp2t from /live.ts, is
    // passed through raw and never parsed.
    if (m_want == Want::First) {
        const QString type = f.reply()->header(QNetworkRequest::ContentTypeHeader).toString();
        const QString path = f.url().path();
        const bool playlist = type.contains(QLatin1String("mpegurl"), Qt::CaseInsensitive) ||
                              path.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive) ||
                              path.endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive);
        m_raw = !playlist;
        if (playlist)
            m_want = Want::Playlist;
    }
    m_raw ? onRawBytes() : onBody();
}

void StreamReader::onRawBytes()
{
    // Reached from the fetch's signals and from onAnswered; it does nothing until the fetch has an
    // answer.
    if (!m_fetch || m_fetch->outcome() != GuardedFetch::Outcome::Answered)
        return;
    QNetworkReply* reply = m_fetch->reply();
    const QByteArray bytes = reply->readAll();
    if (!bytes.isEmpty()) {
        m_out += bytes;
        emit readyRead();
    }
    if (reply->isFinished()) {
        // A cancelled reply counts as an ordinary end, so error() stays empty and the owner sees a
        // stream that ended by itself.
        const bool broke = reply->error() != QNetworkReply::NoError &&
                           reply->error() != QNetworkReply::OperationCanceledError;
        finish(broke ? QStringLiteral("the stream from %1 broke off (network error %2)")
                           .arg(m_fetch->url().host())
                           .arg(int(reply->error()))
                     : QString());
    }
}

void StreamReader::onBody()
{
    if (!m_fetch || m_fetch->outcome() != GuardedFetch::Outcome::Answered)
        return;
    QNetworkReply* reply = m_fetch->reply();
    m_body += reply->readAll();
    // Segment and map answers may be up to 64 MiB; playlist and key answers are held to 4 MiB, and
    // a key is then checked for exactly 16 bytes.
    const qsizetype cap = m_want == Want::Segment || m_want == Want::Map ? maxSegment : maxPlaylist;
    if (m_body.size() > cap)
        return failedOnce(
            QStringLiteral("an answer from %1 is too large").arg(m_fetch->url().host()));
    if (!reply->isFinished())
        return;
    if (reply->error() != QNetworkReply::NoError)
        return failedOnce(QStringLiteral("an answer from %1 broke off (network error %2)")
                              .arg(m_fetch->url().host())
                              .arg(int(reply->error())));
    // The body is taken out and the fetch released before the handlers run, because takePlaylist
    // and pump start the next fetch only when m_fetch is empty.
    const QByteArray body = std::exchange(m_body, {});
    const QUrl base = m_fetch->url();
    m_fetch->disconnect(this);
    m_fetch.release()->deleteLater();
    switch (m_want) {
    case Want::First:
    case Want::Playlist:
        return takePlaylist(body, base);
    case Want::Key:
        if (body.size() != 16)
            return failedOnce(QStringLiteral("the key from %1 is no AES-128 key").arg(base.host()));
        // A live stream that turns its key keeps the recent ones only.
        if (m_keys.size() >= 16)
            m_keys.clear();
        // Stored under the address of the queue head's key, which is the one pump asked for, so
        // pump then finds it and moves on to the map or the segment.
        m_keys.insert(m_queue.first().keyUrl.toString(), body);
        break;
    case Want::Map:
        // Remembered so a map is sent once rather than before every segment that names it; a
        // segment naming another map makes pump fetch that one.
        m_lastMap = m_queue.first().map;
        m_out += body;
        emit readyRead();
        break;
    case Want::Segment: {
        const Segment s = m_queue.takeFirst();
        QByteArray data = body;
        if (s.keyMethod == QLatin1String("AES-128")) {
            QByteArray iv = s.iv;
            // Without an IV attribute, the media sequence number serves as a 128-bit big-endian
            // IV. Sequence 258 gives byte 14 = 0x01 and byte 15 = 0x02, with every other byte
            // zero.
            if (iv.isEmpty()) {
                iv = QByteArray(16, '\0');
                for (int i = 0; i < 8; ++i)
                    iv[15 - i] = char((s.sequence >> (8 * i)) & 0xff);
            }
            const auto plain = decrypt(body, m_keys.value(s.keyUrl.toString()), iv);
            if (!plain)
                return failedOnce(
                    QStringLiteral("a segment from %1 does not decrypt").arg(base.host()));
            data = *plain;
        }
        // A delivered segment clears the run of failures.
        m_failures = 0;
        m_out += data;
        emit readyRead();
        break;
    }
    }
    pump();
}

void StreamReader::takePlaylist(const QByteArray& bytes, const QUrl& base)
{
    const QString text = QString::fromUtf8(bytes);
    if (!text.trimmed().startsWith(QLatin1String("#EXTM3U")))
        return finish(QStringLiteral("%1 sent no playlist").arg(base.host()));
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // A master playlist: its richest variant.
    if (text.contains(QLatin1String("#EXT-X-STREAM-INF"))) {
        // m_masterHops only grows, so at most two master playlists are followed over the reader's
        // life; a third ends it.
        if (++m_masterHops > 2)
            return finish(QStringLiteral("%1 sends playlists of playlists").arg(base.host()));
        qint64 best = -1;
        QUrl chosen;
        // Each STREAM-INF line takes the next line that is neither blank nor a tag as its variant.
        // The highest BANDWIDTH wins and a tie keeps the earlier one; a missing BANDWIDTH reads as
        // 0, so a lone variant is still chosen. With 800000 then 2400000, the second is fetched.
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            if (!line.startsWith(QLatin1String("#EXT-X-STREAM-INF")))
                continue;
            int j = i + 1;
            while (j < lines.size() && (lines[j].trimmed().isEmpty() || lines[j].startsWith(u'#')))
                ++j;
            if (j >= lines.size())
                break;
            const qint64 bandwidth = attribute(line, QStringLiteral("BANDWIDTH")).toLongLong();
            if (bandwidth > best) {
                best = bandwidth;
                chosen = base.resolved(QUrl(lines[j].trimmed()));
            }
        }
        if (!chosen.isValid())
            return finish(QStringLiteral("the playlist of %1 names no stream").arg(base.host()));
        m_playlist = chosen;
        m_want = Want::Playlist;
        return fetch(chosen);
    }
    // From here it is a media playlist. Tags set state that holds for the URI lines after them,
    // and each URI line takes the current sequence number and then raises it.
    m_playlist = base;
    qint64 sequence = 0;
    QString keyMethod;
    QUrl keyUrl, map;
    QByteArray iv;
    QList<Segment> segments;
    bool ended = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("#EXT-X-MEDIA-SEQUENCE:"))) {
            // 22 is the tag's length. With MEDIA-SEQUENCE:100, the first URI below is segment 100
            // and the next is 101.
            sequence = line.mid(22).toLongLong();
        } else if (line.startsWith(QLatin1String("#EXT-X-TARGETDURATION:"))) {
            // Target duration in ms, held to 1–30 s: 6 gives 6000, 0.5 gives 1000 and 60 gives
            // 30000.
            m_targetMs = std::clamp(int(line.mid(22).toDouble() * 1000), 1000, 30000);
        } else if (line.startsWith(QLatin1String("#EXT-X-ENDLIST"))) {
            ended = true;
        } else if (line.startsWith(QLatin1String("#EXT-X-KEY:"))) {
            keyMethod = attribute(line, QStringLiteral("METHOD"));
            const QString uri = attribute(line, QStringLiteral("URI"));
            keyUrl = uri.isEmpty() ? QUrl() : base.resolved(QUrl(uri));
            const QString hex = attribute(line, QStringLiteral("IV"));
            // The IV is read as hex after a two-character prefix, and fewer than 16 bytes are
            // zero-padded on the left.
            iv = hex.isEmpty()
                     ? QByteArray()
                     : QByteArray::fromHex(hex.mid(2).toLatin1()).rightJustified(16, '\0');
            // NONE clears the method, so the segments after it are plain again.
            if (keyMethod == QLatin1String("NONE"))
                keyMethod.clear();
        } else if (line.startsWith(QLatin1String("#EXT-X-MAP:"))) {
            map = base.resolved(QUrl(attribute(line, QStringLiteral("URI"))));
        } else if (!line.startsWith(u'#')) {
            segments << Segment{sequence++, base.resolved(QUrl(line)), keyMethod, keyUrl, iv, map};
        }
    }
    m_ended = ended;
    // Only the first playlist with segments sets the start. Ten live segments numbered 100 to 109
    // start at 107, the last three; a finished playlist starts at 100.
    if (m_nextSequence < 0 && !segments.isEmpty()) {
        // Live: the last few segments, as a player starts.
        m_nextSequence = ended ? segments.first().sequence
                               : segments.at(std::max<qsizetype>(0, segments.size() - 3)).sequence;
    }
    bool fresh = false;
    // Segments below m_nextSequence were queued by an earlier read, so a reload adds only the new
    // tail and each sequence is taken once.
    for (const Segment& s : segments) {
        if (s.sequence < m_nextSequence)
            continue;
        // Any method other than AES-128 ends the stream, and the method's name is cut to 20
        // characters in the message.
        if (!s.keyMethod.isEmpty() && s.keyMethod != QLatin1String("AES-128"))
            return finish(QStringLiteral("the stream of %1 is encrypted with %2")
                              .arg(base.host(), s.keyMethod.left(20)));
        m_queue << s;
        m_nextSequence = s.sequence + 1;
        fresh = true;
    }
    if (fresh) {
        m_sinceNew.restart();
        m_failures = 0;
    } else if (!ended && m_sinceNew.elapsed() > std::max<qint64>(stalledMs, 3 * m_targetMs)) {
        return finish(QStringLiteral("the playlist of %1 stopped growing").arg(base.host()));
    }
    pump();
}

void StreamReader::pump()
{
    // One step at a time: nothing starts while finished, while a fetch runs or while a reload
    // waits.
    if (m_finished || m_fetch || m_reload.isActive())
        return;
    if (m_out.size() > maxAhead)
        return; // read() starts it again
    if (m_queue.isEmpty()) {
        // The end of the stream; where its last pieces could not be had, why.
        if (m_ended)
            return finish(m_failures > 0 ? m_lastFailure : QString());
        // Read again as a player does: within half a segment's time of growing.
        m_reload.start(m_targetMs / 2);
        return;
    }
    const Segment& next = m_queue.first();
    // The queue head's needs are met in order: its key if not yet held, then its map if it differs
    // from the last one sent, then the segment itself. Each answer comes back to pump through
    // onBody.
    if (!next.keyMethod.isEmpty() && !m_keys.contains(next.keyUrl.toString())) {
        m_want = Want::Key;
        return fetch(next.keyUrl);
    }
    if (next.map.isValid() && next.map != m_lastMap) {
        m_want = Want::Map;
        return fetch(next.map);
    }
    m_want = Want::Segment;
    fetch(next.url);
}

} // namespace zavrek::server
