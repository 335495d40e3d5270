#pragma once
// The dotted rectangle the class library's button draws inside its edge while it has the keyboard,
// measured on the drawn pixels: the dark dots down its left side, below and above the corners.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

inline int FocusFrameDots(QWidget* button)
{
    const QImage image = button->grab().toImage();
    int dark = 0;
    for (int y = 5; y < image.height() - 5; ++y)
        if (qGray(image.pixel(3, y)) < 64) ++dark;
    return dark;
}
