#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

// Takes files and links dropped anywhere on a window, its web panes included: the
// engine would otherwise open a dropped file as a page in the pane it fell on.
class DropCatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DropCatcher)

public:
    // Watches every widget of `window`'s, from the application's event stream, so
    // that panes made later are covered too.
    explicit DropCatcher(QWidget* window, QObject* parent = nullptr);
    ~DropCatcher() override;

    // Local files as paths, everything else as the address it is.
    static QStringList locations(const QList<QUrl>& urls);

signals:
    void dropped(const QStringList& locations);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
};
