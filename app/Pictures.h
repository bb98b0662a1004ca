// The two pictures of the main window, drawn in code on a transparent
// background.
#pragma once

#include <QPixmap>

// The adapter seen at an angle from above: a dark grey box, 67 by 41.
QPixmap DevicePicture();

// A white waste bin filled with paper, a blue recycling arrow on its side,
// 36 by 40.
QPixmap WasteBinPicture();
