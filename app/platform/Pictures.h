// The two pictures of the main window, drawn in code on a transparent
// background.
#pragma once

#include <QPixmap>
#include <QSize>

class QPainter;

// The adapter seen at an angle from above: a dark grey box, 67 by 41.
QPixmap DevicePicture();
inline constexpr QSize DevicePictureSize(67, 41);

// Draws the adapter into the 67 by 41 rectangle at the origin of `painter`'s
// present coordinates; scale the painter first for any other size.
void PaintDevice(QPainter& painter);

// A white waste bin filled with paper, a blue recycling arrow on its side,
// 36 by 40.
QPixmap WasteBinPicture();
