#include "shell/WindowActivation.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// What xcb hands out is freed with free().
struct TFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using TXcbPointer = std::unique_ptr<T, TFree>;

constexpr int PieceLength = 20; // the bytes of a format-8 client message

// Where Qt's Wayland plugin looks for the token of an activation request.
constexpr char ActivationTokenVariable[] = "XDG_ACTIVATION_TOKEN";

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const TXcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// True when the window manager keeps window minimised, as its WM_STATE says.
bool IsIconic(xcb_connection_t* connection, xcb_window_t window) {
    constexpr uint32_t IconicState = 3;
    const xcb_atom_t wmState = Atom(connection, "WM_STATE");
    const TXcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, wmState, wmState, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return false;
    uint32_t state;
    std::memcpy(&state, xcb_get_property_value(reply.get()), sizeof state);
    return state == IconicState;
}

// The X server's time now, or 0 when it cannot be had. Appending nothing to
// a property of window changes nothing, but the server reports the change
// with its time. The report is read on a connection of our own: on Qt's,
// Qt's event reader would take it.
uint32_t ServerTime(xcb_window_t window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    uint32_t time = 0;
    if (!xcb_connection_has_error(connection)) {
        const xcb_atom_t atom = Atom(connection, "_NUMERKA_TIMESTAMP");
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // (Fails when the connection reached another display than Qt's.)
        const TXcbPointer<xcb_generic_error_t> error(xcb_request_check(
            connection,
            xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &events)));
        if (atom != XCB_ATOM_NONE && !error) {
            xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, atom, XCB_ATOM_INTEGER,
                                32, 0, nullptr);
            xcb_flush(connection);
            while (const TXcbPointer<xcb_generic_event_t> event{xcb_wait_for_event(connection)}) {
                const uint8_t type = event->response_type & 0x7f;
                if (type == 0)
                    break; // an error: no report will come
                const auto* notify =
                    reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
                if (type == XCB_PROPERTY_NOTIFY && notify->window == window &&
                    notify->atom == atom) {
                    time = notify->time;
                    break;
                }
            }
        }
    }
    xcb_disconnect(connection);
    return time;
}

// Asks the window manager to activate window: from an application, at time.
void SendActivation(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                    uint32_t time) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom(connection, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 1;    // the request comes from an application
    event.data.data32[1] = time; // the user's action that it answers
    event.data.data32[2] = 0;    // no window of ours has the focus
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

// Tells whoever shows the launch's feedback that the launch has ended; the
// pieces name window as the message's sender.
void SendStartupRemove(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                       const QByteArray& startupId) {
    const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
    bool first = true;
    for (const QByteArray& piece : StartupMessagePieces(StartupRemoveMessage(startupId))) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = first ? begin : more;
        std::memcpy(event.data.data8, piece.constData(), PieceLength);
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
        first = false;
    }
}

} // namespace

uint32_t StartupTime(const QByteArray& startupId) {
    const int at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return 0;
    uint64_t time = 0;
    int digits = 0;
    for (int i = at + 5; i < startupId.size() && startupId[i] >= '0' && startupId[i] <= '9'; ++i) {
        time = time * 10 + uint64_t(startupId[i] - '0');
        if (++digits > 10)
            return 0;
    }
    return time <= UINT32_MAX ? uint32_t(time) : 0;
}

QByteArray StartupRemoveMessage(const QByteArray& startupId) {
    QByteArray quoted;
    for (const char c : startupId) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return "remove: ID=\"" + quoted + '"';
}

QList<QByteArray> StartupMessagePieces(const QByteArray& message) {
    QByteArray text = message + '\0';
    text.append((PieceLength - text.size() % PieceLength) % PieceLength, '\0');
    QList<QByteArray> pieces;
    for (int at = 0; at < text.size(); at += PieceLength)
        pieces.append(text.mid(at, PieceLength));
    return pieces;
}

void BringForward(QWindow* window, const QByteArray& startupId, const QByteArray& activationToken) {
    if (!window)
        return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 && QGuiApplication::platformName() == QLatin1String("xcb")
                                       ? x11->connection()
                                       : nullptr;
    if (!connection) {
        if (!(window->windowStates() & Qt::WindowMinimized)) {
            window->raise();
            // This request's token, or none.
            if (activationToken.isEmpty())
                qunsetenv(ActivationTokenVariable);
            else
                qputenv(ActivationTokenVariable, activationToken);
            window->requestActivate();
        }
        // A token is good for one request: none is left for a later one (Qt
        // takes it only where the compositor offers activation).
        qunsetenv(ActivationTokenVariable);
        return;
    }

    const xcb_window_t id = xcb_window_t(window->winId());
    const TXcbPointer<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!geometry)
        return;
    // Asked explicitly: the window manager would restore a minimised window
    // that is asked to become active.
    const bool minimised =
        (window->windowStates() & Qt::WindowMinimized) || IsIconic(connection, id);
    if (!minimised) {
        uint32_t time = StartupTime(startupId);
        if (time == 0)
            time = ServerTime(id);
        if (time != 0)
            SendActivation(connection, geometry->root, id, time);
        else
            window->requestActivate();
    }
    if (!startupId.isEmpty())
        SendStartupRemove(connection, geometry->root, id, startupId);
    xcb_flush(connection);
    if (!minimised)
        window->raise();
}
