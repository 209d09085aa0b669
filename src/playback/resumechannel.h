#pragma once

#include <QString>

// The channel watched last, kept in the program folder so that it plays again
// at the next start (zavrek.conf "resume-last-channel=", on unless it says
// 0, no, off or false).
class ResumeChannel
{
public:
    // `filePath`: where the channel's menu title is kept.
    ResumeChannel(QString filePath, bool enabled);

    static QString confKey() { return QStringLiteral("resume-last-channel"); }
    // The setting as zavrek.conf's text gives it.
    static bool enabledByConf(const QString& confText);

    bool isEnabled() const { return m_enabled; }
    // A new selection: channels are kept, anything else leaves the last one.
    void remember(const QString& selection);
    // The menu title to select at start; empty when off or when there is none.
    QString saved() const;

private:
    static bool isChannelTitle(const QString& text);

    QString m_path;
    bool m_enabled;
    QString m_written;
};
