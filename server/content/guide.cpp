#include "content/guide.h"

#include "content/gunzip.h"
#include "content/xmlbound.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>

namespace zavrek::server {

namespace {

constexpr qint64 hourMs = 3600LL * 1000;
// What a kept programme or name costs besides its characters, roughly.
constexpr qint64 entryBytes = 64;

// Feeds the XML reader from the device, inflating gzip or zlib data on the way,
// a bounded piece at a time.
class Source
{
public:
    explicit Source(QIODevice& device) : m_device(device) {}

    // The next piece of text, bounded for the reader; empty at the end. `error`
    // set on broken input.
    QByteArray next(QString* error)
    {
        for (;;) {
            const QByteArray text = nextText(error);
            if (text.isEmpty() || !error->isEmpty())
                return {};
            const QByteArray bounded = m_bound.pass(text, error);
            if (!error->isEmpty())
                return {};
            if (!bounded.isEmpty())
                return bounded;
        }
    }

private:
    QByteArray nextText(QString* error)
    {
        if (!m_started) {
            m_started = true;
            const QByteArray first = m_device.read(pieceBytes);
            if (!Gunzip::isGzip(first))
                return addText(first, error);
            m_gunzip = std::make_unique<Gunzip>(Guide::maxTextBytes);
            m_gunzip->feed(first);
        }
        if (!m_gunzip)
            return addText(m_device.read(pieceBytes), error);
        for (;;) {
            if (m_gunzip->needsInput()) {
                const QByteArray in = m_device.read(pieceBytes);
                if (in.isEmpty()) {
                    *error = m_gunzip->problem();
                    return {};
                }
                m_gunzip->feed(in);
            }
            const QByteArray text = m_gunzip->read(pieceBytes);
            if (!text.isEmpty())
                return text;
            if (m_gunzip->state() != Gunzip::State::Running) {
                *error = m_gunzip->problem();
                return {};
            }
        }
    }

    static constexpr qsizetype pieceBytes = 64 * 1024;

    QByteArray addText(const QByteArray& text, QString* error)
    {
        m_text += text.size();
        if (m_text > Guide::maxTextBytes) {
            *error = QStringLiteral("more than %1 bytes of text").arg(Guide::maxTextBytes);
            return {};
        }
        return text;
    }

    QIODevice& m_device;
    XmlBound m_bound{Guide::maxTextRunBytes, Guide::maxMarkupBytes};
    std::unique_ptr<Gunzip> m_gunzip;
    bool m_started = false;
    qint64 m_text = 0;
};

// The text of one element, gathered token by token up to a cap: a title of a
// gigabyte costs its first few hundred characters, never the rest (the reader's
// readElementText would gather it all before anything could cut it). Text of
// child elements is skipped, as readElementText(SkipChildElements) skips it.
class ElementText
{
public:
    // From the element's start tag on; `simplify` folds blanks as they come.
    void start(qsizetype cap, bool simplify)
    {
        m_text.clear();
        m_cap = cap;
        m_simplify = simplify;
        m_blank = false;
        m_depth = 0;
        m_active = true;
    }
    bool active() const { return m_active; }

    // Takes the reader's current token; true when it ended the element.
    bool take(const QXmlStreamReader& xml)
    {
        switch (xml.tokenType()) {
        case QXmlStreamReader::StartElement:
            ++m_depth;
            break;
        case QXmlStreamReader::EndElement:
            if (m_depth-- == 0) {
                m_active = false;
                return true;
            }
            break;
        case QXmlStreamReader::Characters:
            if (m_depth == 0)
                append(xml.text());
            break;
        default:
            break;
        }
        return false;
    }

    QString text() const { return m_simplify ? m_text.trimmed() : m_text; }

private:
    void append(QStringView piece)
    {
        for (const QChar c : piece) {
            if (m_text.size() >= m_cap)
                return;
            if (!m_simplify) {
                m_text += c;
            } else if (c.isSpace()) {
                m_blank = !m_text.isEmpty();
            } else {
                if (m_blank && m_text.size() + 1 < m_cap)
                    m_text += u' ';
                m_blank = false;
                m_text += c;
            }
        }
    }

    QString m_text;
    qsizetype m_cap = 0;
    bool m_simplify = false;
    bool m_blank = false;
    int m_depth = 0;
    bool m_active = false;
};

} // namespace

qint64 Guide::parseTime(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype digits = 0;
    while (digits < t.size() && t[digits].isDigit())
        ++digits;
    if (digits != 12 && digits != 14)
        return -1;
    const QDate date(t.mid(0, 4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
    const QTime time(t.mid(8, 2).toInt(), t.mid(10, 2).toInt(),
                     digits == 14 ? t.mid(12, 2).toInt() : 0);
    if (!date.isValid() || !time.isValid())
        return -1;
    int offsetSeconds = 0;
    const QString zone = t.mid(digits).trimmed();
    if (!zone.isEmpty()) {
        if (zone.size() != 5 || (zone[0] != u'+' && zone[0] != u'-'))
            return -1;
        bool okH = false, okM = false;
        const int h = zone.mid(1, 2).toInt(&okH);
        const int m = zone.mid(3, 2).toInt(&okM);
        if (!okH || !okM || h > 14 || m > 59)
            return -1;
        offsetSeconds = (h * 3600 + m * 60) * (zone[0] == u'-' ? -1 : 1);
    }
    // The wall time in its zone, less the zone's offset, is UTC.
    return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - offsetSeconds * 1000LL;
}

QString Guide::foldName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name.simplified()) {
        // One letter for İ, I, ı and i: lists and guides spell Turkish names
        // both ways ("TRT 1 HD", "Trt1 Hd", "DİZİ", "Dizi").
        if (c == u'İ' || c == u'I' || c == u'ı')
            c = u'i';
        else if (c.unicode() == 0x0307) // the dot a decomposed İ leaves
            continue;
        out += c.toLower();
    }
    return out;
}

Guide::Window Guide::windowAround(qint64 nowMs)
{
    return {nowMs - 2 * hourMs, nowMs + 48 * hourMs};
}

Guide::Result Guide::read(QIODevice& device, const Window& window)
{
    Result r;
    Source source(device);
    QXmlStreamReader xml;
    QString error;
    bool sawRoot = false;
    int kept = 0;
    int skipped = 0;

    auto feed = [&] {
        const QByteArray piece = source.next(&error);
        if (!error.isEmpty() || piece.isEmpty())
            return false;
        xml.addData(piece);
        return true;
    };
    // One programme element's pieces.
    QString channel, title;
    qint64 start = -1, stop = -1;
    bool inProgramme = false;
    // The <channel> element being read: its id and display names.
    QString channelId;
    bool inChannel = false;
    QList<QPair<QString, QString>> names;
    // The title or display name being read, and what the kept ones cost so far.
    ElementText text;
    bool readingTitle = false;
    qint64 keptBytes = 0;
    feed();

    while (error.isEmpty()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::Invalid) {
            if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed())
                continue;
            // A half-written file (one being copied in place) is no guide either:
            // the last good one stays until the copy is complete.
            if (error.isEmpty())
                error = xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && sawRoot
                            ? QStringLiteral("the guide ends early (line %1)").arg(xml.lineNumber())
                            : QStringLiteral("not XMLTV: %1 (line %2)")
                                  .arg(xml.errorString())
                                  .arg(xml.lineNumber());
            break;
        }
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (text.active()) {
            if (!text.take(xml))
                continue;
            if (readingTitle) {
                title = text.text();
                continue;
            }
            const QString shown = foldName(text.text());
            // A handful per channel at most; a guide that repeats them endlessly
            // runs into the bound on what is kept.
            if (!channelId.isEmpty() && !shown.isEmpty()) {
                keptBytes += entryBytes + 2 * (shown.size() + channelId.size());
                names.append({shown, channelId});
            }
        }
        if (keptBytes > maxKeptBytes) {
            error = QStringLiteral("more than %1 MB of programmes and names in the window")
                        .arg(maxKeptBytes / (1024 * 1024));
            break;
        }
        if (token == QXmlStreamReader::StartElement) {
            const auto name = xml.name();
            if (!sawRoot) {
                if (name != QLatin1String("tv")) {
                    error = QStringLiteral("not XMLTV: the document is not <tv>");
                    break;
                }
                sawRoot = true;
            } else if (name == QLatin1String("programme")) {
                const auto a = xml.attributes();
                channel = a.value(QLatin1String("channel")).toString().trimmed().toLower();
                start = parseTime(a.value(QLatin1String("start")).toString());
                stop = parseTime(a.value(QLatin1String("stop")).toString());
                title.clear();
                inProgramme = true;
            } else if (inProgramme && name == QLatin1String("title") && title.isEmpty()) {
                text.start(maxTitleChars, true);
                readingTitle = true;
            } else if (name == QLatin1String("channel") && !inProgramme) {
                channelId = xml.attributes()
                                .value(QLatin1String("id"))
                                .toString()
                                .trimmed()
                                .toLower()
                                .left(maxNameChars);
                inChannel = true;
            } else if (inChannel && name == QLatin1String("display-name")) {
                text.start(maxNameChars, false);
                readingTitle = false;
            }
        } else if (token == QXmlStreamReader::EndElement && inChannel &&
                   xml.name() == QLatin1String("channel")) {
            inChannel = false;
        } else if (token == QXmlStreamReader::EndElement && inProgramme &&
                   xml.name() == QLatin1String("programme")) {
            inProgramme = false;
            if (channel.isEmpty() || start < 0 || title.isEmpty() || (stop >= 0 && stop <= start)) {
                ++skipped;
                continue;
            }
            // Without a stop time a programme lasts until the next one starts.
            if (stop < 0)
                stop = start + 4 * hourMs;
            if (stop < window.from || start > window.to)
                continue;
            if (kept >= maxProgrammes) {
                error = QStringLiteral("more than %1 programmes in the window").arg(maxProgrammes);
                break;
            }
            r.programmes[channel.left(maxNameChars)].append({start, stop, title});
            keptBytes += entryBytes + 2 * title.size();
            ++kept;
        }
    }
    if (!error.isEmpty()) {
        r.problems << error;
        r.programmes.clear();
        r.usable = false;
        return r;
    }
    if (skipped > 0)
        r.problems << QStringLiteral("%1 programmes without channel, title or valid times skipped")
                          .arg(skipped);
    for (auto& list : r.programmes) {
        std::sort(list.begin(), list.end(),
                  [](const Programme& a, const Programme& b) { return a.start < b.start; });
        // A programme without a stop ends where the next starts; overlaps are cut.
        for (qsizetype i = 0; i + 1 < list.size(); ++i)
            list[i].stop = std::min(list[i].stop, list[i + 1].start);
        list.removeIf([](const Programme& p) { return p.stop <= p.start; });
    }
    // The first channel that calls itself so wins, as a reader of the guide would
    // take it.
    for (const auto& [shown, id] : std::as_const(names)) {
        if (r.programmes.contains(id) && !r.names.contains(shown))
            r.names.insert(shown, id);
    }
    r.usable = true;
    return r;
}

Guide::Result Guide::parse(const QByteArray& bytes, const Window& window)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer, window);
}

Guide::Result Guide::load(const QString& path, const Window& window)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Result r;
        r.problems << QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return r;
    }
    if (file.size() > maxFileBytes) {
        Result r;
        r.problems << QStringLiteral("%1 is %2 bytes, larger than the %3 bytes a guide may have; "
                                     "not read")
                          .arg(path)
                          .arg(file.size())
                          .arg(maxFileBytes);
        return r;
    }
    return read(file, window);
}

} // namespace zavrek::server
