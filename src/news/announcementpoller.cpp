#include "news/announcementpoller.h"

#include "base/announcementfiles.h"
#include "base/browserpane.h"
#include "base/quotedrecord.h"
#include "base/randomtoken.h"
#include "news/announcementicon.h"
#include "news/announcementpopups.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcNews, "zavrek.news", QtInfoMsg)

namespace {
const QString kBreak = QStringLiteral("<BR>");
const QString kLowerBreak = QStringLiteral("<br>");

// Only the space character counts as a blank here; tabs and line breaks stay.
QString trimSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}
} // namespace

AnnouncementPoller::AnnouncementPoller(const ProgramState& state, const ProgramFolder& folder,
                                       BrowserPane& newsPane, AnnouncementIcon& icon,
                                       AnnouncementPopups& popups, const PaneTimerFactory& timers,
                                       Now now, QChar dateSeparator, QObject* parent)
    : QObject(parent), m_state(state), m_folder(folder), m_settings(folder), m_newsPane(&newsPane),
      m_icon(icon), m_popups(popups), m_pollTimer(timers()), m_blinkTimer(timers()),
      m_now(std::move(now)), m_dateSeparator(dateSeparator)
{
    // Both timers repeat: each shot arms the next one before doing its work.
    m_pollTimer->setTimeoutHandler([this] {
        m_pollTimer->start(kPollIntervalMs);
        poll();
    });
    m_blinkTimer->setTimeoutHandler([this] {
        m_blinkTimer->start(kBlinkIntervalMs);
        blink();
    });
    connect(&newsPane, &BrowserPane::navigateComplete2, this,
            &AnnouncementPoller::onNavigateComplete);
}

AnnouncementPoller::~AnnouncementPoller() = default;

void AnnouncementPoller::start()
{
    if (!m_pollTimer->isActive())
        m_pollTimer->start(kPollIntervalMs);
}

void AnnouncementPoller::stop()
{
    m_pollTimer->stop();
}

bool AnnouncementPoller::isPolling() const
{
    return m_pollTimer->isActive();
}

QString AnnouncementPoller::pollAddress(int token) const
{
    return m_state.bases.content + m_state.languageFolder() + QLatin1String("duyuru_oku.asp?x=") +
           QString::number(token);
}

void AnnouncementPoller::poll()
{
    if (m_newsPane)
        m_newsPane->navigate2(pollAddress(randomToken()));
}

void AnnouncementPoller::onNavigateComplete()
{
    if (!m_newsPane)
        return;
    // The body arrives later; the poller may be gone by then.
    QPointer<AnnouncementPoller> self(this);
    m_newsPane->readBodyHtml([self](std::optional<QString> body) {
        if (self)
            self->examineBody(body);
    });
}

void AnnouncementPoller::examineBody(const std::optional<QString>& body)
{
    if (!body)
        return;
    const QString text = trimSpaces(*body);
    if (!text.contains(kBreak) && !text.contains(kLowerBreak))
        return;

    bool seen = false;
    int taken = 0;
    int skipped = 0;
    const QStringList pieces = text.split(kBreak, Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (const QString& piece : pieces) {
        if (piece.isEmpty())
            continue;
        // The body is markup: "Tom &amp; Jerry" is what the page says as "Tom & Jerry".
        const QString item = decodeCharacterReferences(piece);
        // Read afresh for every item: a new item of this page replaces it.
        if (item == storedAnnouncement(m_folder))
            seen = true;
        if (seen)
            continue;
        // A faulty page with thousands of pieces must not bury the user in popups
        // nor grow the archive without end.
        if (taken == kMaxNewPerExamination) {
            ++skipped;
            continue;
        }
        ++taken;
        handleNewItem(item);
    }
    if (skipped > 0)
        qCWarning(lcNews).noquote()
            << QStringLiteral("The announcement page holds more than %1 new announcements; "
                              "%2 more were left out.")
                   .arg(kMaxNewPerExamination)
                   .arg(skipped);
}

QString AnnouncementPoller::decodeCharacterReferences(const QString& text)
{
    // What a body's inner markup writes as references: the three markup
    // characters, the non-breaking space, quotes, and numbered references a page
    // may carry through. Anything else stays as written.
    static const QHash<QString, QChar> named = {
        {QStringLiteral("amp"), QLatin1Char('&')},   {QStringLiteral("lt"), QLatin1Char('<')},
        {QStringLiteral("gt"), QLatin1Char('>')},    {QStringLiteral("quot"), QLatin1Char('"')},
        {QStringLiteral("apos"), QLatin1Char('\'')}, {QStringLiteral("nbsp"), QChar(0x00A0)},
    };
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        const qsizetype semi = c == QLatin1Char('&') ? text.indexOf(QLatin1Char(';'), i + 1) : -1;
        if (semi < 0 || semi - i > 12) {
            out += c;
            ++i;
            continue;
        }
        const QString name = text.mid(i + 1, semi - i - 1);
        bool decoded = false;
        if (name.startsWith(QLatin1Char('#')) && name.size() > 1) {
            bool ok = false;
            const bool hex = name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X');
            const QString digits = name.mid(hex ? 2 : 1);
            // Digits only: the number conversion would also take blanks and a sign.
            const bool wellFormed =
                !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [hex](QChar d) {
                    const char16_t u = d.unicode();
                    return (u >= u'0' && u <= u'9') ||
                           (hex && ((u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')));
                });
            const uint code = wellFormed ? digits.toUInt(&ok, hex ? 16 : 10) : 0;
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t cp = code;
                out += QString::fromUcs4(&cp, 1);
                decoded = true;
            }
        } else if (const auto it = named.constFind(name); it != named.constEnd()) {
            out += *it;
            decoded = true;
        }
        if (decoded) {
            i = semi + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

void AnnouncementPoller::handleNewItem(const QString& item)
{
    if (!m_blinkTimer->isActive())
        m_blinkTimer->start(kBlinkIntervalMs);

    popUp(item);

    // Failures to write either file are not the user's concern: the icon and
    // popup have already told them.
    writeFileAtomically(m_folder.filePath(AnnouncementFiles::newsFileName()),
                        QuotedRecord::format({item}).toUtf8());
    const QString record = archiveStamp(m_now(), m_dateSeparator) + item;
    appendRecord(m_folder.filePath(AnnouncementFiles::archiveFileName()),
                 QuotedRecord::format({record}).toUtf8());
}

bool AnnouncementPoller::popUp(const QString& item)
{
    const QStringList fields = m_settings.readSettingsRecord(2);
    if (!SettingsFiles::fieldEqualsOne(fields.value(0)))
        return false;
    m_popups.setShowDelay(kPopupShowDelayMs);
    m_popups.addPopup(item);
    return true;
}

bool AnnouncementPoller::showNewestAgain()
{
    const QString newest = storedAnnouncement(m_folder);
    return !newest.isEmpty() && popUp(newest);
}

void AnnouncementPoller::stopBlinking()
{
    m_blinkTimer->stop();
    m_icon.hideIcon();
}

bool AnnouncementPoller::isBlinking() const
{
    return m_blinkTimer->isActive();
}

void AnnouncementPoller::blink()
{
    m_icon.setIconVisible(!m_icon.isIconVisible());
}

QString AnnouncementPoller::storedAnnouncement(const ProgramFolder& folder)
{
    const auto bytes = readWholeFile(folder.filePath(AnnouncementFiles::newsFileName()));
    if (!bytes)
        return {};
    QuotedRecordReader reader(QString::fromUtf8(*bytes));
    return reader.readField().value_or(QString());
}

QString AnnouncementPoller::archiveStamp(const QDateTime& when, QChar dateSeparator,
                                         QChar timeSeparator)
{
    const QDate d = when.date();
    const QTime t = when.time();
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return two(d.day()) + dateSeparator + two(d.month()) + dateSeparator +
           QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + QLatin1Char('-') +
           two(t.hour()) + timeSeparator + two(t.minute()) + timeSeparator + two(t.second()) +
           QLatin1Char(' ');
}

QChar AnnouncementPoller::dateSeparatorOf(const QString& shortDateFormat)
{
    // The first character between the day, month and year fields is the separator.
    for (const QChar c : shortDateFormat) {
        if (c.isLetter() || c == QLatin1Char('\''))
            continue;
        if (c == QLatin1Char('.'))
            return c;
        break;
    }
    return QLatin1Char('/');
}

QChar AnnouncementPoller::systemDateSeparator()
{
    return dateSeparatorOf(QLocale::system().dateFormat(QLocale::ShortFormat));
}
