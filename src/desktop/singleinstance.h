#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

// One program per user: the running program owns a name on the session bus and
// takes addresses to open over it, so that "Open with" and the command line reach
// the program already on screen instead of starting a second one.
class SingleInstance final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zavrek.MediaCenter")
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    static QString serviceName() { return QStringLiteral("org.zavrek.MediaCenter"); }
    static QString objectPath() { return QStringLiteral("/org/zavrek/MediaCenter"); }

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Gives every location to the program that owns the name; true when it took
    // them all or refused some as malformed (it says why on standard error). False
    // when none runs (or no session bus answers).
    static bool handOver(const QStringList& locations);

    // Takes the name for this program; false when another owns it already.
    bool claim();

public slots:
    // A location with a line break or another control character is refused with
    // an InvalidArgs error that says so, and nothing is opened.
    Q_SCRIPTABLE void Open(const QString& location);

signals:
    void openRequested(const QString& location);

private:
    bool m_claimed = false;
};
