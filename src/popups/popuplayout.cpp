/*
 * Computes the rectangles of a popup's controls from its full client size and the sizes of its
 * logo, caption, close button and progress bar, and docks the content holder to one edge for a
 * slide direction. Both functions only read their arguments and return rectangles; they keep no
 * state.
 */
#include "popups/popuplayout.h"

PopupLayout PopupLayout::resizeControls(const PopupLayoutInput& in)
{
    PopupLayout l;
    const double w = in.width;
    const double h = in.height;
    l.holder = QRectF(0, 0, w, h);
    const double innerWidth = w; // the holder has no border
    l.background = QRectF(0, 0, innerWidth, h);
    l.logo = QRectF(QPointF(60, 60), in.hasLogo ? in.logoSize : QSizeF(0, 0));
    l.close = QRectF(QPointF(innerWidth - 60 - in.closeSize.width(), 60), in.closeSize);

    // The header is as tall as the logo when there is one, else as tall as the caption; the border
    // starts 120 twips below it.
    const double header = in.hasLogo ? in.logoSize.height() : in.captionSize.height();
    const double borderTop = 120 + header;
    l.border = QRectF(30, borderTop, w - 60, h - borderTop - 30);

    // Example: height 1900, no logo, caption 240 high gives borderTop 360, a border 1510 high, and
    // a 225-high bar whose top is 360 + 1510 - 225 - 60 = 1585.
    l.bar = QRectF(l.border.left() + 60, l.border.top() + l.border.height() - in.barHeight - 60,
                   l.border.width() - 120, in.barHeight);

    const double captionLeft = in.hasLogo ? 120 + in.logoSize.width() : 60;
    // The caption is centred vertically in the band above the border.
    l.caption = QRectF(QPointF(captionLeft, (l.border.top() - in.captionSize.height()) / 2),
                       in.captionSize);

    // When the bar tag reads "True", the bar's height plus 120 is kept free below the message; the
    // default bar height of 225 reserves 345.
    const double reserve = in.barTag == QLatin1String("True") ? in.barHeight + 120 : 0;
    const QSizeF m = in.messageSize;
    l.message = QRectF(QPointF(l.border.left() + (l.border.width() - m.width()) / 2,
                               l.border.top() + (l.border.height() - reserve - m.height()) / 2),
                       m);
    return l;
}

QRectF PopupLayout::alignHolder(int direction, const QSizeF& client, const QRectF& current)
{
    switch (direction) {
    case 0:
        return QRectF(0, 0, client.width(), current.height());
    case 1:
        return QRectF(0, client.height() - current.height(), client.width(), current.height());
    case 2:
        return QRectF(0, 0, current.width(), client.height());
    case 3:
        return QRectF(client.width() - current.width(), 0, current.width(), client.height());
    default:
        return current;
    }
}
