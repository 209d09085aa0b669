/*
 * Gives the frame its object name, no fill and no margins.
 */
#include "app/ui/paneframe.h"

PaneFrame::PaneFrame(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    setAutoFillBackground(false);
    setContentsMargins(0, 0, 0, 0);
}
