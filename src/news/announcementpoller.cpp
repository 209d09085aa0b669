#include "news/announcementpoller.h"

#include "base/quotedrecord.h"
#include "base/randomtoken.h"
#include "news/announcementicon.h"
#include "news/announcementpopups.h"
#include "panes/browserpane.h"

#include <QLocale>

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
                                       BrowserPane& webBrowser4, AnnouncementIcon& icon,
                                       AnnouncementPopups& popups, const PaneTimerFactory& timers,
                                       Now now, QChar dateSeparator, QObject* parent)
    : QObject(parent), m_state(state), m_folder(folder), m_settings(folder),
      m_webBrowser4(&webBrowser4), m_icon(icon), m_popups(popups), m_pollTimer(timers()),
      m_blinkTimer(timers()), m_now(std::move(now)), m_dateSeparator(dateSeparator)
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
    connect(&webBrowser4, &BrowserPane::navigateComplete2, this,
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
    if (m_webBrowser4)
        m_webBrowser4->navigate2(pollAddress(randomToken()));
}

void AnnouncementPoller::onNavigateComplete()
{
    if (!m_webBrowser4)
        return;
    // The body arrives later; the poller may be gone by then.
    QPointer<AnnouncementPoller> self(this);
    m_webBrowser4->readBodyHtml([self](std::optional<QString> body) {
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
    const QStringList items = text.split(kBreak, Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (const QString& item : items) {
        if (item.isEmpty())
            continue;
        // Read afresh for every item: a new item of this page replaces it.
        if (item == storedAnnouncement(m_folder))
            seen = true;
        if (seen)
            continue;
        handleNewItem(item);
    }
}

void AnnouncementPoller::handleNewItem(const QString& item)
{
    if (!m_blinkTimer->isActive())
        m_blinkTimer->start(kBlinkIntervalMs);

    const QStringList fields = m_settings.readSettingsRecord(2);
    if (SettingsFiles::fieldEqualsOne(fields.value(0))) {
        m_popups.setShowDelay(kPopupShowDelayMs);
        m_popups.addPopup(item);
    }

    // Failures to write either file are not the user's concern: the icon and
    // popup have already told them.
    writeFileAtomically(m_folder.filePath(newsFileName()), QuotedRecord::format({item}).toUtf8());
    const QString record = archiveStamp(m_now(), m_dateSeparator) + item;
    appendRecord(m_folder.filePath(archiveFileName()), QuotedRecord::format({record}).toUtf8());
}

void AnnouncementPoller::stopBlinking()
{
    m_blinkTimer->stop();
    m_icon.setIconVisible(false);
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
    const auto bytes = readWholeFile(folder.filePath(newsFileName()));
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
