#pragma once
// The program's own pictures, painted in code (no image files to load).
//
// Each picture is painted at the resolution it is shown at: the icons paint
// every pixmap they are asked for at its own pixel size, so that on a screen
// scaled by 1.25, 1.5 or 2 the pictures stay sharp instead of being blown up
// from small pixmaps.

#include <QIcon>
#include <QPixmap>

// The product icon of both windows: a sky-blue rounded square with a dark-blue
// border and a dark-blue equals sign. It lists 16, 24, 32, 48 and 64 pixels
// and paints any size asked for.
QIcon ProductIcon();

// One size of the product icon, size x size pixels; the build renders the
// installed PNG icons from it.
QPixmap ProductPixmap(int size);

// The stay-on-top button's push-pin: 30 x 20, white background, a red pin
// lying on its side with its steel needle to the left. At a device pixel
// ratio r the pixmap has 30r x 20r pixels (rounded), painted at that
// resolution, and r as its device pixel ratio.
QPixmap PushPinPixmap(qreal devicePixelRatio = 1);
// The push-pin pushed in, for the button's down state: 30 x 20, the pin seen
// from above (its red plate flat on the board, the round head on it, no
// needle to be seen), transparent around it so that the sunk button's face
// shows; at a device pixel ratio as PushPinPixmap.
QPixmap PushPinDownPixmap(qreal devicePixelRatio = 1);
// The push-pin as an icon for the button: 30 x 20, sharp at any scale; its
// On state (the button down) is the pin pushed in.
QIcon PushPinIcon();

// The tips button's information sign: 16 x 16, a blue disc with a white "i",
// transparent around the disc; at a device pixel ratio as PushPinPixmap.
QPixmap InfoPixmap(qreal devicePixelRatio = 1);
// The information sign as an icon for the button: 16 x 16, sharp at any scale.
QIcon InfoIcon();
