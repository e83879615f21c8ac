#pragma once
// Who keeps the clipboard's text once the program has ended. On X11 a
// selection lives only as long as its owner, so the text of a closed program
// is gone unless something takes it over:
// - a clipboard manager that owns the CLIPBOARD_MANAGER selection
//   (xfce4-clipman, for example): Qt hands the text to it as the program ends;
// - GNOME's window manager (mutter, also as GNOME Shell, under X11 and for
//   the X programs of a Wayland session): it keeps the last clipboard itself
//   once its owner is gone, and owns no CLIPBOARD_MANAGER;
// - otherwise (a bare window manager such as openbox or i3, with or without
//   a clipboard history such as parcellite, which only restores what it
//   happened to read before): the program leaves a holder process
//   (clipboard/ClipboardHolder.h).

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <string_view>

enum class TClipboardKeeper {
    Manager, // a clipboard manager runs
    Desktop, // the window manager keeps clipboards itself
    Holder,  // nothing does: a holder process is needed
};

// The rule, given whether CLIPBOARD_MANAGER has an owner and the window
// manager's name (_NET_WM_NAME; empty when none is known).
//   ClipboardKeeper(false, "Openbox") == TClipboardKeeper::Holder
//   ClipboardKeeper(false, "GNOME Shell") == TClipboardKeeper::Desktop
TClipboardKeeper ClipboardKeeper(bool managerRuns, std::string_view windowManager);

// What the display tells of it.
struct TClipboardDesktop {
    bool ManagerRuns = false;  // CLIPBOARD_MANAGER has an owner
    std::string WindowManager; // the name the running window manager gives itself, or empty
};
TClipboardDesktop ReadClipboardDesktop(xcb_connection_t* connection);

// The window that owns CLIPBOARD when it was made by this connection (the
// program's own selection window), otherwise XCB_NONE: the clipboard is
// then another client's, whatever the program last believed.
uint32_t OwnClipboardWindow(xcb_connection_t* connection);
