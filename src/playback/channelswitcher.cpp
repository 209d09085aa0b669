/*
 * Turns key actions into JSON requests to the menu page and the page's reports into overlay
 * updates. Requests go out through PageRequest::send, and answers come back as ChannelAnswer
 * reports, which are matched by op against the current state so that stale ones are dropped.
 * m_currentId follows the selection, m_current holds the described record for it, and m_entry
 * holds the typed digits. One timer commits the digits after a pause; the other hides the banner
 * or message.
 */
#include "playback/channelswitcher.h"

#include "base/browserpane.h"
#include "base/mediareport.h"
#include "panes/pagerequest.h"
#include "playback/channeloverlayview.h"

#include <QJsonObject>

ChannelSwitcher::ChannelSwitcher(BrowserPane* menu, ChannelOverlayView& view,
                                 const PaneTimerFactory& timers, QObject* parent)
    : QObject(parent), m_menu(menu), m_view(view), m_entryTimer(timers()), m_overlayTimer(timers())
{
    // The pause timer tunes to whatever was typed; the overlay timer only clears the view.
    m_entryTimer->setTimeoutHandler([this] { commitEntry(); });
    m_overlayTimer->setTimeoutHandler([this] { m_view.hideOverlay(); });
    if (menu)
        connect(menu, &BrowserPane::mediaReport, this, &ChannelSwitcher::onReport);
}

ChannelSwitcher::~ChannelSwitcher() = default;

QString ChannelSwitcher::channelId(const QString& selection)
{
    if (!selection.startsWith(QLatin1String("id=")))
        return {};
    // The id runs from after "id=" up to the first '*': "id=42*son" gives "42", and no '*' gives
    // an empty id.
    const qsizetype end = selection.indexOf(QLatin1Char('*'), 3);
    return end < 0 ? QString() : selection.mid(3, end - 3);
}

void ChannelSwitcher::onReport(const MediaReport& report)
{
    if (report.kind == MediaReport::Kind::Support) {
        const bool was = canSwitch();
        m_supported = report.supported;
        // A first report of "unsupported" after "unknown" emits nothing, since both read as false.
        if (canSwitch() != was)
            emit availabilityChanged(canSwitch());
        // The page may have come back after the selection changed.
        if (canSwitch() && !m_currentId.isEmpty() && m_current.id != m_currentId)
            request(QJsonObject{{"op", "describe"}, {"id", m_currentId}});
    } else if (report.kind == MediaReport::Kind::ChannelAnswer) {
        onAnswer(report.answer);
    }
}

void ChannelSwitcher::onAnswer(const QJsonObject& answer)
{
    const QString op = answer.value(QLatin1String("op")).toString();
    if (op == QLatin1String("describe")) {
        ChannelInfo info = ChannelInfo::fromAnswer(answer);
        // Only the channel that plays now; an old answer is of no use.
        if (!info.isValid() || info.id != m_currentId)
            return;
        // Compared before assigning, so a repeated describe of the same channel updates the record
        // but shows no new banner.
        const bool changed = m_current.id != info.id;
        m_current = info;
        emit described(m_current);
        if (changed && !isEntering()) {
            m_view.showBanner(m_current, false);
            m_overlayTimer->start(kBannerMs);
        }
    } else if (op == QLatin1String("lookup")) {
        // A lookup answer counts only while digits are typed and only for the number typed now; an
        // answer for 12 that arrives after 123 was typed is ignored.
        if (!isEntering() || answer.value(QLatin1String("number")).toInt() != m_entry.toInt())
            return;
        m_entryName = answer.value(QLatin1String("found")).toBool()
                          ? answer.value(QLatin1String("name")).toString().left(200)
                          : QString();
        showEntry();
    } else if (op == QLatin1String("tune")) {
        // A tune answer without an id means the number named no channel.
        if (answer.value(QLatin1String("id")).toString().isEmpty()) {
            showMessage(QStringLiteral("Bu numarada kanal yok."));
        }
    }
}

void ChannelSwitcher::onSelection(const QString& selection)
{
    const QString id = channelId(selection);
    // Two selections that are not channels both give an empty id, so moving between them changes
    // nothing.
    if (id == m_currentId)
        return;
    // Only a described channel becomes the one to go back to.
    if (m_current.isValid())
        m_previous = m_current;
    m_currentId = id;
    if (!id.isEmpty() && canSwitch())
        request(QJsonObject{{"op", "describe"}, {"id", id}});
}

bool ChannelSwitcher::ready()
{
    if (canSwitch())
        return true;
    // Before the page has been read there is nothing to say yet.
    if (m_supported.has_value() && !m_toldUnsupported) {
        // Set before showing, so the message appears at most once in this object's life.
        m_toldUnsupported = true;
        showMessage(QStringLiteral("Bu sunucu kanal değiştirmeyi desteklemiyor."));
    }
    return false;
}

void ChannelSwitcher::request(const QJsonObject& body)
{
    PageRequest::send(m_menu, PageRequest::channelEvent, body);
}

void ChannelSwitcher::step(int delta)
{
    if (!ready())
        return;
    // Only the sign of delta is sent: step(5) asks for the same channel as step(1), and zero
    // counts as +1.
    request(QJsonObject{{"op", "step"}, {"delta", delta < 0 ? -1 : 1}, {"from", m_currentId}});
}

void ChannelSwitcher::last()
{
    // Going back tunes by number, so a previous channel without a number cannot be reached this
    // way.
    if (!ready() || !m_previous.isValid() || m_previous.number <= 0)
        return;
    request(QJsonObject{{"op", "tune"}, {"number", m_previous.number}, {"from", m_previous.id}});
}

void ChannelSwitcher::typeDigit(int digit)
{
    if (digit < 0 || digit > 9 || !ready())
        return;
    // A leading zero is refused, so the typed text always reads as the number sent; after five
    // digits, further keys are ignored.
    if (m_entry.size() >= kMaxDigits || (m_entry.isEmpty() && digit == 0))
        return;
    m_entry += QChar(u'0' + digit);
    m_entryName.clear();
    showEntry();
    m_entryTimer->start(kEntryPauseMs);
    request(QJsonObject{{"op", "lookup"}, {"number", m_entry.toInt()}, {"from", m_currentId}});
}

void ChannelSwitcher::eraseDigit()
{
    if (!isEntering())
        return;
    // Erasing the only digit ends entry the way cancelling does, with no lookup for an empty
    // number.
    if (m_entry.size() == 1) {
        cancelEntry();
        return;
    }
    m_entry.chop(1);
    m_entryName.clear();
    showEntry();
    m_entryTimer->start(kEntryPauseMs);
    request(QJsonObject{{"op", "lookup"}, {"number", m_entry.toInt()}, {"from", m_currentId}});
}

void ChannelSwitcher::commitEntry()
{
    if (!isEntering())
        return;
    // The number is read before m_entry is cleared; clearing it ends isEntering(), which lets
    // later answers show a banner.
    const int number = m_entry.toInt();
    m_entry.clear();
    m_entryName.clear();
    m_entryTimer->stop();
    m_view.hideOverlay();
    request(QJsonObject{{"op", "tune"}, {"number", number}, {"from", m_currentId}});
}

bool ChannelSwitcher::cancelEntry()
{
    if (!isEntering())
        return false;
    m_entry.clear();
    m_entryName.clear();
    m_entryTimer->stop();
    m_view.hideOverlay();
    return true;
}

void ChannelSwitcher::showEntry()
{
    // Stops a running banner countdown from hiding the entry while digits are typed.
    m_overlayTimer->stop();
    m_view.showEntry(m_entry, m_entryName);
}

void ChannelSwitcher::showMessage(const QString& text)
{
    // Messages during typing are dropped, not queued.
    if (isEntering())
        return;
    m_view.showMessage(text);
    m_overlayTimer->start(kBannerMs);
}

void ChannelSwitcher::showInfo()
{
    // Nothing is shown while the described record belongs to an earlier selection.
    if (isEntering() || !m_current.isValid() || m_current.id != m_currentId)
        return;
    m_view.showBanner(m_current, true);
    m_overlayTimer->start(kBannerMs);
    emit infoRequested();
}
