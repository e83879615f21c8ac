#pragma once
// The program's own pictures, painted in code (no image files to load).
//
// Each picture is painted at the resolution it is shown at: the icons paint
// every pixmap they are asked for at its own pixel size, so that on a screen
// scaled by 1.25, 1.5 or 2 the pictures stay sharp instead of being blown up
// from small pixmaps.

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QPixmap>

class QAbstractButton;

// The product icon of both windows: a sky-blue rounded square with a dark-blue
// border and a dark-blue equals sign. It lists 16, 24, 32, 48 and 64 pixels
// and paints any size asked for.
QIcon ProductIcon();

// One size of the product icon, size x size pixels; the build renders the
// installed PNG icons from it.
QPixmap ProductPixmap(int size);

// The face a button's picture lies on: the colour at the middle of a button
// of button's kind (tool button or push button) and size, up and idle, as
// button's style paints it with palette. A style may paint its buttons in a
// gradient or a shade of their own, lighter or darker than QPalette::Button.
QColor ButtonFace(const QAbstractButton* button, const QPalette& palette);

// The pictures stand out from the face they lie on: each part that meets the
// face reaches PictureContrast against it (ui/ColourRule.h), its design
// colour where that does, else the nearest lighter or darker shade of it.

// The stay-on-top button's push-pin: 30 x 20, transparent around a red pin
// lying on its side with its steel needle to the left, for a button of face.
// At a device pixel ratio r the pixmap has 30r x 20r pixels (rounded),
// painted at that resolution, and r as its device pixel ratio.
QPixmap PushPinPixmap(const QColor& face, qreal devicePixelRatio = 1);
// The push-pin pushed in, for the button's down state, whose face is
// downFace: 30 x 20, the pin seen from above (its red plate flat on the
// board, the round head on it, no needle to be seen), transparent around it
// so that the sunk button's face shows; at a device pixel ratio as
// PushPinPixmap.
QPixmap PushPinDownPixmap(const QColor& downFace, qreal devicePixelRatio = 1);
// The push-pin as an icon for the button: 30 x 20, sharp at any scale; its
// On state (the button down) is the pin pushed in.
QIcon PushPinIcon(const QColor& face, const QColor& downFace);

// The tips button's information sign: 16 x 16, a blue disc with a white "i"
// (a dark one where a light disc is needed to stand out from face),
// transparent around the disc; at a device pixel ratio as PushPinPixmap.
QPixmap InfoPixmap(const QColor& face, qreal devicePixelRatio = 1);
// The information sign as an icon for the button: 16 x 16, sharp at any scale.
QIcon InfoIcon(const QColor& face);
