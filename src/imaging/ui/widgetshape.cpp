#include "imaging/ui/widgetshape.h"

#include <QRegion>

void WidgetShape::setShape(const QRegion* region)
{
    if (!m_widget)
        return;
    if (!region) {
        m_widget->clearMask();
    } else if (region->isEmpty()) {
        // Qt reads an empty mask as "no mask"; a mask lying wholly outside the
        // window leaves nothing of it to see or click, which is what an outline
        // without a single pixel means.
        m_widget->setMask(QRegion(-1, -1, 1, 1));
    } else {
        m_widget->setMask(*region);
    }
    m_widget->update();
}
