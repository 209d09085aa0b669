#pragma once

#include <QImage>
#include <QPoint>

// The pictures of the popups, drawn in code so they scale cleanly and need no
// binary resources.
namespace PopupArt {

// 16 x 16 close button: red rounded square with a white cross; pressed, the cross
// is dimmed and the square darker.
QImage closeUp();
QImage closeDown();

// 32 x 32 black-and-white pointing hand for link text; hot spot at the fingertip.
QImage linkPointer();
inline QPoint linkPointerHotSpot()
{
    return {6, 0};
}

// 119 x 154 vertical gradient, medium blue-lavender at the top to very light blue.
QImage gradientBackground();
// A small picture of a blue sky with clouds.
QImage skyBackground();
// 111 x 63 pale yellow sheet with faint chart lines, for sticky popups.
QImage stickyBackground();
// 16 x 16 blue round information badge.
QImage informationLogo();
// 16 x 16 envelope.
QImage envelopeLogo();

} // namespace PopupArt
