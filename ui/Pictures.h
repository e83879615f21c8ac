#pragma once
// The program's own pictures, painted in code (no image files to load).

#include <QIcon>
#include <QPixmap>

// The product icon of both windows: a sky-blue rounded square with a dark-blue
// border and a dark-blue equals sign, at 16, 24, 32, 48 and 64 pixels.
QIcon ProductIcon();

// One size of the product icon, size x size pixels; the build renders the
// installed PNG icons from it.
QPixmap ProductPixmap(int size);

// The stay-on-top button's push-pin: 30 x 20, white background, a red pin
// lying on its side with its steel needle to the left.
QPixmap PushPinPixmap();

// The tips button's information sign: 16 x 16, a blue disc with a white "i",
// transparent around the disc.
QPixmap InfoPixmap();
