#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

// Where the controls of a popup window go for its full size. All values in twips,
// relative to the content holder; fractions are allowed and are turned into pixels
// by the window.
struct PopupLayoutInput
{
    double width = 0;  // full-size client width
    double height = 0; // full-size client height
    bool hasLogo = false;
    QSizeF logoSize;
    QSizeF captionSize;
    QSizeF closeSize;
    double barHeight = 225;
    QString barTag = QStringLiteral("False");
    QSizeF messageSize{1905, 1095};
};

struct PopupLayout
{
    QRectF holder;
    QRectF background;
    QRectF logo;
    QRectF close;
    QRectF border;
    QRectF bar;
    QRectF caption;
    QRectF message;

    static PopupLayout resizeControls(const PopupLayoutInput& in);

    // Position of the holder docked for a direction inside a client area of the
    // given size: Up to the top, Down to the bottom, Left to the left, Right to the
    // right edge. Other directions leave `current` as it is.
    static QRectF alignHolder(int direction, const QSizeF& client, const QRectF& current);
};
