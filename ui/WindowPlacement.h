#pragma once
// Where the main window goes on today's screens. Screens come and go (a
// laptop undocked, a projector unplugged, text scaled up), so a place saved
// in an earlier run, or written into the settings file by hand, may lie
// partly or wholly off them, and a window there is out of the user's reach.
//
// Positions and sizes are Qt's device-independent pixels: the units of the
// saved position (QWidget::pos(), the frame's top-left corner) and of
// QScreen::availableGeometry() (a screen without its panels and docks).
//
//   const QPoint place = PlaceFrame(saved, frameSize, TodaysScreens());

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// Today's screens as PlaceFrame takes them: each one's available area, and
// the index in Areas of the primary screen.
struct TScreens {
    QList<QRect> Areas;
    int Primary = 0;
};

// The screens Qt knows now.
TScreens TodaysScreens();

// The top-left corner for a window frame (title bar and borders included) of
// frameSize saved at topLeft:
// - a frame that lies wholly on one screen's available area stays where it is;
// - any other goes onto the area that holds most of it (the first of equals
//   in Areas' order; the primary one when it touches none), moved the least
//   distance that puts it wholly on that area;
// - a frame wider than that area starts at its left edge, and one taller
//   starts at its top edge, so that its title bar is on the screen;
// - with no screens at all it stays where it is.
// Any 32-bit position is taken, without overflow.
//   One 800 x 600 screen, a frame of 899 x 61:
//   PlaceFrame({2000, 1400}, {899, 61}, screens) == QPoint(0, 539)
//   PlaceFrame({-50, 100}, {899, 61}, screens) == QPoint(0, 100)  (wider than it)
QPoint PlaceFrame(QPoint topLeft, QSize frameSize, const TScreens& screens);

// Whether windows on the Qt platform of that name learn where they are. A
// Wayland client is not told (its window reads as standing at its frame's
// offset, -3, -30 under mutter), and cannot place itself either.
//   PlatformKnowsWindowPositions("xcb") == true
//   PlatformKnowsWindowPositions("wayland-egl") == false
bool PlatformKnowsWindowPositions(const QString& platformName);
