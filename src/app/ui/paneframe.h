#pragma once

#include <QWidget>

// A borderless child container that draws nothing of its own and clips the pane
// inside it, hiding the pane's edge and scroll bars.
class PaneFrame final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaneFrame)

public:
    explicit PaneFrame(const QString& name, QWidget* parent);
};
