#include "clipboard/ClipboardKeeper.h"

#include "clipboard/XcbSupport.h"

#include <cstring>

TClipboardKeeper ClipboardKeeper(bool managerRuns, std::string_view windowManager) {
    if (managerRuns) {
        return TClipboardKeeper::Manager;
    }
    // mutter names itself "Mutter", and "GNOME Shell" when the shell runs it.
    // (Forks such as Cinnamon's muffin name themselves otherwise and are not
    // known to keep clipboards.)
    if (windowManager == "Mutter" || windowManager == "GNOME Shell") {
        return TClipboardKeeper::Desktop;
    }
    return TClipboardKeeper::Holder;
}

namespace {

// The window named by window's property of type WINDOW, or XCB_NONE (also
// when no such property can exist: property is XCB_NONE).
xcb_window_t WindowProperty(xcb_connection_t* connection, xcb_window_t window,
                            xcb_atom_t property) {
    if (property == XCB_NONE) {
        return XCB_NONE; // (the server would refuse to look)
    }
    const TXcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    xcb_window_t value;
    if (!reply || reply->format != Card32Format ||
        std::size_t(xcb_get_property_value_length(reply.get())) < sizeof value) {
        return XCB_NONE;
    }
    std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
    return value;
}

// The running window manager's name. Its check window names itself in
// _NET_SUPPORTING_WM_CHECK; a check window left by one that has gone does
// not (it is gone too, or no longer names itself). The names are only looked
// up: one the server does not have was never set, and is not made by asking.
std::string WindowManagerName(xcb_connection_t* connection, xcb_window_t root) {
    const xcb_atom_t check = ExistingAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t wm = WindowProperty(connection, root, check);
    if (wm == XCB_NONE || WindowProperty(connection, wm, check) != wm) {
        return {};
    }
    // (A type of XCB_NONE would ask for a name of any type.)
    const xcb_atom_t name = ExistingAtom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = ExistingAtom(connection, "UTF8_STRING");
    if (name == XCB_NONE || utf8 == XCB_NONE) {
        return {};
    }
    const TXcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, wm, name, utf8, 0, 64), nullptr));
    if (!reply || reply->format != ByteFormat) {
        return {};
    }
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       xcb_get_property_value_length(reply.get()));
}

// The owner of selection; XCB_NONE when it has none (also when the server
// has no atom of that name: no one can have taken it then).
xcb_window_t SelectionOwner(xcb_connection_t* connection, const char* selection) {
    const xcb_atom_t atom = ExistingAtom(connection, selection);
    if (atom == XCB_NONE) {
        return XCB_NONE;
    }
    const TXcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom), nullptr));
    return reply ? reply->owner : XCB_NONE;
}

} // namespace

TClipboardDesktop ReadClipboardDesktop(xcb_connection_t* connection) {
    TClipboardDesktop desktop;
    desktop.ManagerRuns = SelectionOwner(connection, "CLIPBOARD_MANAGER") != XCB_NONE;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem > 0) {
        desktop.WindowManager = WindowManagerName(connection, screens.data->root);
    }
    return desktop;
}

uint32_t OwnClipboardWindow(xcb_connection_t* connection) {
    const xcb_window_t owner = SelectionOwner(connection, "CLIPBOARD");
    // A client's resources carry its connection's base in the bits outside the mask.
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (owner == XCB_NONE || (owner & ~setup->resource_id_mask) != setup->resource_id_base) {
        return XCB_NONE;
    }
    return owner;
}
