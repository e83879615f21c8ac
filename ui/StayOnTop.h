#pragma once
// Keeping a window above all others: the push-pin's main window, and the tips
// window, which has the style from its creation.

class QWidget;

// Gives window the stay-on-top style (onTop) or the normal style; a request
// for the style the window has already changes nothing.
//
// A window that has its native window keeps it: only the window manager's
// state of it changes (on X11 the _NET_WM_STATE_ABOVE request every window
// manager of the desktops honours), so the window stays where it stands,
// shown, active, with the focus on the control that had it. Changing the
// widget's flags the usual way (setWindowFlags) would destroy the native
// window and make a new one; Qt's widgets then take the new window's
// activation for the old one's and count no window as active any more, so a
// screen reader hears no focus change and no window activation until the user
// has gone to another window and back.
void SetStayOnTop(QWidget* window, bool onTop);
