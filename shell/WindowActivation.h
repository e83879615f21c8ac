#pragma once
// Bringing the running instance's window forward for a later start, so that
// it takes the keyboard also under a window manager that guards the focus.
//
// Under Wayland a client may ask the compositor to activate its window only
// with an activation token: the one the launcher gave the later start
// (XDG_ACTIVATION_TOKEN), passed on to the instance. Qt's Wayland plugin
// takes the token for a window's activation request from that same
// environment variable (and removes it); a compositor that does not offer
// activation, or a request without a token, leaves the window where it is
// (GNOME then marks it as wanting attention).
//
// On X11 the window manager weighs each activation request by its time: one
// older than the user's last input in the window that has the focus is
// refused (mutter then only marks the window as wanting attention). Qt stamps
// its request with the time of the last event this program saw, which is
// older than the typing the user did elsewhere since. The request sent here
// carries the time of the launch instead: the time in the start's startup id
// (the launcher's click or key), or else the X server's time now.
//
//   BringForward(frmMain->windowHandle(), startupId, activationToken);

#include <QByteArray>
#include <QList>

#include <cstdint>

class QWindow;

// The launch time in a startup id: the decimal number right after its last
// "_TIME", when it fits an X time (32 bits) and is not 0; otherwise 0.
//   StartupTime("launcher-7-host-numerka-0_TIME1234") -> 1234
//   StartupTime("launcher-7-host")                    -> 0
uint32_t StartupTime(const QByteArray& startupId);

// The startup-notification message that ends a launch (and its busy cursor):
//   StartupRemoveMessage("a\"b") -> remove: ID="a\"b"
QByteArray StartupRemoveMessage(const QByteArray& startupId);

// A startup-notification message cut into the 20-byte pieces of the client
// messages that carry it: the text and a closing zero byte, the last piece
// padded with zero bytes.
QList<QByteArray> StartupMessagePieces(const QByteArray& message);

// Raises and activates window for a later start; a minimised window stays
// minimised. startupId, activationToken: the start's, or empty. On the xcb
// platform the activation request goes to the window manager with the launch
// time, and a startup id's launch is ended whatever the window's state;
// elsewhere Qt raises and activates the window, with the activation token
// where there is one (and never with a token left from before).
void BringForward(QWindow* window, const QByteArray& startupId,
                  const QByteArray& activationToken = QByteArray());
