/*
 * Stands in for a browser pane by recording each operation in m_log through record(), which also
 * makes a failing pane throw. navigations() and mediaScripts() read the log back by prefix.
 * emitComplete() moves the location as a finished load would.
 */
#include "support/fakebrowserpane.h"

#include <stdexcept>

FakeBrowserPane::FakeBrowserPane(QString name, QObject* parent)
    : BrowserPane(parent), name(std::move(name))
{
}

void FakeBrowserPane::record(const QString& entry)
{
    // Logged before the throw, so a failed call still shows in the log with the "failed " prefix.
    m_log.append(m_failing ? QStringLiteral("failed ") + entry : entry);
    if (m_failing)
        throw std::runtime_error("pane operation failed: " + entry.toStdString());
}

void FakeBrowserPane::navigate(const QString& url)
{
    record(QStringLiteral("navigate ") + url);
    if (!m_failing)
        m_location = url;
}

void FakeBrowserPane::navigate2(const QString& url)
{
    record(QStringLiteral("navigate2 ") + url);
    if (!m_failing)
        m_location = url;
}

void FakeBrowserPane::refresh()
{
    record(QStringLiteral("refresh"));
}

void FakeBrowserPane::goBack()
{
    record(QStringLiteral("goBack"));
}

void FakeBrowserPane::readBodyHtml(BodyCallback done)
{
    // Not logged, and answered at once inside the call; a failing pane gives an empty optional
    // instead of throwing.
    done(m_failing ? std::nullopt : m_body);
}

void FakeBrowserPane::setVisible(bool visible)
{
    record(visible ? QStringLiteral("show") : QStringLiteral("hide"));
    if (!m_failing)
        m_visible = visible;
}

void FakeBrowserPane::zOrder()
{
    record(QStringLiteral("zorder"));
}

QStringList FakeBrowserPane::navigations() const
{
    QStringList urls;
    for (const QString& entry : m_log) {
        // "navigate " is 9 characters and "navigate2 " is 10. "navigate2 x" does not match this
        // first test, because its ninth character is '2', not a space.
        if (entry.startsWith(QLatin1String("navigate ")))
            urls << entry.mid(9);
        else if (entry.startsWith(QLatin1String("navigate2 ")))
            urls << entry.mid(10);
    }
    return urls;
}

QString FakeBrowserPane::lastNavigation() const
{
    const QStringList urls = navigations();
    return urls.isEmpty() ? QString() : urls.last();
}

void FakeBrowserPane::emitComplete(const QString& url)
{
    // Not logged, so navigations() and lastNavigation() do not see a completed load.
    m_location = url;
    emit navigateComplete2(url);
}

void FakeBrowserPane::runMediaScript(const QString& source)
{
    record(QStringLiteral("media ") + source);
}

QStringList FakeBrowserPane::mediaScripts() const
{
    QStringList scripts;
    for (const QString& entry : m_log)
        if (entry.startsWith(QLatin1String("media ")))
            scripts << entry.mid(6);
    return scripts;
}
