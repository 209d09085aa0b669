#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Calls back on a double click anywhere inside a widget, its children included
// (the web view's own child widgets take the mouse before the view sees it).
class DoubleClickFilter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DoubleClickFilter)

public:
    DoubleClickFilter(QWidget* root, std::function<void()> clicked, QObject* parent = nullptr);
    ~DoubleClickFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_root;
    std::function<void()> m_clicked;
};
