#include "playback/resumechannel.h"

#include "base/programfolder.h"
#include "base/serverbases.h"

namespace {
// A menu title is short; anything longer in the file is not one of ours.
constexpr qsizetype kMaxTitle = 4096;
} // namespace

ResumeChannel::ResumeChannel(QString filePath, bool enabled)
    : m_path(std::move(filePath)), m_enabled(enabled)
{
}

bool ResumeChannel::enabledByConf(const QString& confText)
{
    const QString value = ServerConfig::confValue(confText, confKey()).trimmed().toLower();
    return !(value == QLatin1String("0") || value == QLatin1String("no") ||
             value == QLatin1String("off") || value == QLatin1String("false"));
}

bool ResumeChannel::isChannelTitle(const QString& text)
{
    // "id=<id>*son..." with an id, on one line.
    return text.startsWith(QLatin1String("id=")) && text.indexOf(QLatin1Char('*')) > 3 &&
           text.size() <= kMaxTitle && !text.contains(QLatin1Char('\n')) &&
           !text.contains(QLatin1Char('\r'));
}

void ResumeChannel::remember(const QString& selection)
{
    // The file is kept even while resuming is off: turning it on again starts
    // with the channel watched last.
    if (!isChannelTitle(selection) || selection == m_written)
        return;
    if (writeFileAtomically(m_path, selection.toUtf8() + '\n'))
        m_written = selection;
}

QString ResumeChannel::saved() const
{
    if (!m_enabled)
        return {};
    const auto content = readWholeFile(m_path);
    if (!content || content->size() > kMaxTitle * 4)
        return {};
    QString title = QString::fromUtf8(*content);
    if (title.endsWith(QLatin1Char('\n')))
        title.chop(1);
    return isChannelTitle(title) ? title : QString();
}
