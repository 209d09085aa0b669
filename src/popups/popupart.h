#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

// The pictures of the popups, drawn in code so they scale cleanly and need no
// binary resources. They are drawn at twice their size (device pixel ratio 2), so
// the sizes below are logical ones; those that take an accent wear the colour
// theme's hue, as the skin does.
namespace PopupArt {

// The skin's own blue: the accent of the default theme.
QColor defaultAccent();

// 16 x 16 close button: a rounded square in the accent with a white cross;
// pressed, the cross is dimmed and the square darker.
QImage closeUp(const QColor& accent = defaultAccent());
QImage closeDown(const QColor& accent = defaultAccent());

// 32 x 32 black-and-white pointing hand for link text; hot spot at the fingertip.
QImage linkPointer();
inline QPoint linkPointerHotSpot()
{
    return {6, 0};
}

// 119 x 154 vertical gradient in the accent's hue, from a light tone under a rim of
// the accent at the top to nearly white: dark text reads on all of it.
QImage gradientBackground(const QColor& accent = defaultAccent());
// A small picture of a blue sky with clouds.
QImage skyBackground();
// 111 x 63 pale yellow sheet with faint chart lines, for sticky popups.
QImage stickyBackground();
// 16 x 16 round information badge in the accent.
QImage informationLogo(const QColor& accent = defaultAccent());
// 16 x 16 envelope, outlined in the accent.
QImage envelopeLogo(const QColor& accent = defaultAccent());

} // namespace PopupArt
