#include "clipboard/ClipboardHolder.h"

#include "clipboard/SelectionReply.h"
#include "clipboard/XcbSupport.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// A MULTIPLE request converts at most this many targets; a longer one is
// refused whole, so that one request cannot make the holder send its text to
// the server without end.
constexpr std::size_t MaxMultiplePairs = 64;

// The bytes of a ChangeProperty request before its data (with the length
// field that a big request carries).
constexpr std::size_t ChangePropertyHeader = 28;

struct TConnectionClose {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using TConnection = std::unique_ptr<xcb_connection_t, TConnectionClose>;

// The atoms the holder meets, interned together (one round trip). Each is
// made where the server lacks it, for the holder sets every one: it owns
// CLIPBOARD, names its window in _NET_WM_NAME, lists the targets in its
// TARGETS answers and types its answers with them.
class TAtoms {
public:
    explicit TAtoms(xcb_connection_t* connection) {
        std::vector<std::string> names = HeldTargets();
        for (const char* name : {"CLIPBOARD", "ATOM", "INTEGER", "_NET_WM_NAME"}) {
            names.emplace_back(name);
        }
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const std::string& name : names) {
            const uint8_t onlyIfExists = 0;
            cookies.push_back(
                xcb_intern_atom(connection, onlyIfExists, uint16_t(name.size()), name.data()));
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            const TXcbReply<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(connection, cookies[i], nullptr));
            FKnown.push_back({names[i], reply ? reply->atom : xcb_atom_t(XCB_NONE)});
        }
    }

    // XCB_NONE when the server did not answer for it.
    xcb_atom_t operator[](std::string_view name) const {
        for (const auto& [known, atom] : FKnown) {
            if (known == name) {
                return atom;
            }
        }
        return XCB_NONE;
    }
    // The name of a known atom; empty for any other (it names no target the
    // holder answers).
    std::string_view NameOf(xcb_atom_t atom) const {
        for (const auto& [known, knownAtom] : FKnown) {
            if (knownAtom == atom && atom != XCB_NONE) {
                return known;
            }
        }
        return {};
    }
    bool Complete() const {
        return std::none_of(FKnown.begin(), FKnown.end(),
                            [](const auto& known) { return known.second == XCB_NONE; });
    }

private:
    std::vector<std::pair<std::string, xcb_atom_t>> FKnown;
};

// ICCCM's comparison of server times, which wrap around after 49.7 days:
// true when time lies before since. CurrentTime (0) lies before nothing.
bool IsBefore(xcb_timestamp_t time, xcb_timestamp_t since) {
    return time != XCB_CURRENT_TIME && int32_t(time - since) < 0;
}

class THolder {
public:
    THolder(xcb_connection_t* connection, xcb_window_t root, const THoldRequest& request)
        : FConnection(connection), FRoot(root), FRequest(request), FAtoms(connection) {}

    THoldEnd Run();

private:
    std::optional<xcb_timestamp_t> ServerTimeOnName();
    bool TakeFrom(xcb_window_t from, xcb_timestamp_t time);
    THoldEnd Serve();
    // The answer to one event; nothing when the holder goes on.
    std::optional<THoldEnd> Handle(const xcb_generic_event_t& event);
    void Answer(const xcb_selection_request_event_t& request);
    bool Store(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target);
    bool StoreMultiple(xcb_window_t requestor, xcb_atom_t property);
    bool Broken() const { return xcb_connection_has_error(FConnection) != 0; }

    xcb_connection_t* FConnection;
    xcb_window_t FRoot;
    const THoldRequest& FRequest;
    TAtoms FAtoms;
    xcb_window_t FWindow = XCB_NONE;
    xcb_timestamp_t FOwnedSince = XCB_CURRENT_TIME;
    std::size_t FMaxBytes = 0;
};

THoldEnd THolder::Run() {
    if (!FAtoms.Complete()) {
        return Broken() ? THoldEnd::DisplayClosed : THoldEnd::NotTaken;
    }
    // The most one request carries (BIG-REQUESTS, where the server has it,
    // raises it to 16 MiB); xcb counts it in units of four bytes.
    const std::size_t maxRequest =
        std::size_t(xcb_get_maximum_request_length(FConnection)) * sizeof(uint32_t);
    FMaxBytes = maxRequest > ChangePropertyHeader ? maxRequest - ChangePropertyHeader : 0;
    if (FRequest.Text.size() > FMaxBytes) {
        return THoldEnd::NotTaken;
    }

    // An unmapped window of its own, which the server tells of changes to
    // its properties: naming it gives the server's time.
    FWindow = xcb_generate_id(FConnection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, FWindow, FRoot, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    const std::optional<xcb_timestamp_t> time = ServerTimeOnName();
    if (!time) {
        return THoldEnd::DisplayClosed;
    }
    if (!TakeFrom(FRequest.From, *time)) {
        return Broken() ? THoldEnd::DisplayClosed : THoldEnd::NotTaken;
    }
    FOwnedSince = *time;
    if (FRequest.Holding) {
        FRequest.Holding();
    }
    return Serve();
}

// Names the window ("Numerka clipboard") and waits for the server to report
// the change, with its time. Nothing when the connection fails first.
std::optional<xcb_timestamp_t> THolder::ServerTimeOnName() {
    static constexpr std::string_view Name = "Numerka clipboard";
    xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, FWindow, FAtoms["_NET_WM_NAME"],
                        FAtoms["UTF8_STRING"], ByteFormat, uint32_t(Name.size()), Name.data());
    xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, FWindow, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, ByteFormat, uint32_t(Name.size()), Name.data());
    xcb_flush(FConnection);
    while (const TXcbReply<xcb_generic_event_t> event{xcb_wait_for_event(FConnection)}) {
        if (EventType(*event) != XCB_PROPERTY_NOTIFY) {
            continue; // nothing else is asked of a window no one knows yet
        }
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        if (notify->window == FWindow) {
            return notify->time;
        }
    }
    return std::nullopt;
}

// Takes CLIPBOARD at time when from owns it or no one does; the server is
// grabbed between the look and the take, so that no copy made in between is
// overwritten.
bool THolder::TakeFrom(xcb_window_t from, xcb_timestamp_t time) {
    const xcb_atom_t clipboard = FAtoms["CLIPBOARD"];
    xcb_grab_server(FConnection);
    const TXcbReply<xcb_get_selection_owner_reply_t> before(xcb_get_selection_owner_reply(
        FConnection, xcb_get_selection_owner(FConnection, clipboard), nullptr));
    const bool mayTake = before && (before->owner == from || before->owner == XCB_NONE);
    if (mayTake) {
        xcb_set_selection_owner(FConnection, FWindow, clipboard, time);
    }
    xcb_ungrab_server(FConnection);
    if (!mayTake) {
        xcb_flush(FConnection);
        return false;
    }
    // The server refuses the take when its time is older than the last change.
    const TXcbReply<xcb_get_selection_owner_reply_t> after(xcb_get_selection_owner_reply(
        FConnection, xcb_get_selection_owner(FConnection, clipboard), nullptr));
    return after && after->owner == FWindow;
}

THoldEnd THolder::Serve() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + FRequest.Lifetime;
    pollfd connection{xcb_get_file_descriptor(FConnection), POLLIN, 0};
    for (;;) {
        // Events xcb has read already come first: poll() sees only new bytes.
        while (const TXcbReply<xcb_generic_event_t> event{xcb_poll_for_event(FConnection)}) {
            if (const std::optional<THoldEnd> stop = Handle(*event)) {
                return *stop;
            }
        }
        if (Broken()) {
            return THoldEnd::DisplayClosed;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) {
            return THoldEnd::TimeUp;
        }
        // (At most a day at a time: poll() takes an int of milliseconds.)
        const int wait = int(std::min<std::chrono::milliseconds::rep>(left.count(), 86'400'000));
        if (::poll(&connection, 1, wait) < 0 && errno != EINTR) {
            return THoldEnd::DisplayClosed;
        }
    }
}

std::optional<THoldEnd> THolder::Handle(const xcb_generic_event_t& event) {
    switch (EventType(event)) {
    case XCB_SELECTION_REQUEST:
        Answer(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        break;
    case XCB_SELECTION_CLEAR: {
        // Only the server's own word counts, not one that a client sent.
        const bool sent = SentByClient(event);
        const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
        if (!sent && clear.owner == FWindow && clear.selection == FAtoms["CLIPBOARD"]) {
            return THoldEnd::Replaced;
        }
        break;
    }
    default:
        // An error (a requestor's window gone before its answer, for one)
        // changes nothing; neither does any other event.
        break;
    }
    return std::nullopt;
}

// Answers one request for the clipboard: the text stored in the property the
// requestor named, then a SelectionNotify naming that property, or None when
// the request is refused.
void THolder::Answer(const xcb_selection_request_event_t& request) {
    if (request.requestor == XCB_NONE) {
        return; // a request made up by a client, with no one to answer
    }
    // A requestor of the old kind names no property: the target is used.
    const xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
    bool stored = false;
    if (request.owner == FWindow && request.selection == FAtoms["CLIPBOARD"] &&
        !IsBefore(request.time, FOwnedSince)) {
        if (request.target == FAtoms["MULTIPLE"]) {
            stored = request.property != XCB_NONE && StoreMultiple(request.requestor, property);
        } else {
            stored = Store(request.requestor, property, request.target);
        }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = stored ? property : xcb_atom_t(XCB_NONE);
    xcb_send_event(FConnection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(FConnection);
}

// The reply to target, stored in the requestor's property; false when the
// target is refused.
bool THolder::Store(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target) {
    const std::string_view name = FAtoms.NameOf(target);
    if (name.empty() || property == XCB_NONE) {
        return false;
    }
    const std::optional<TSelectionReply> reply =
        SelectionReply(name, FRequest.Text, FOwnedSince, FMaxBytes);
    if (!reply) {
        return false;
    }
    const xcb_atom_t type = FAtoms[reply->Type];
    if (reply->Format == ByteFormat) {
        xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, requestor, property, type,
                            ByteFormat, uint32_t(reply->Bytes.size()), reply->Bytes.data());
        return true;
    }
    std::vector<uint32_t> values = reply->Numbers;
    for (const std::string& atom : reply->Atoms) {
        values.push_back(FAtoms[atom]);
    }
    xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, requestor, property, type, Card32Format,
                        uint32_t(values.size()), values.data());
    return true;
}

// MULTIPLE: the requestor's property holds pairs of a target and a property.
// Each target is stored in its property; a target refused is replaced by
// None in the pairs, which are written back.
bool THolder::StoreMultiple(xcb_window_t requestor, xcb_atom_t property) {
    const TXcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        FConnection,
        xcb_get_property(FConnection, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         uint32_t(MaxMultiplePairs * 2)),
        nullptr));
    if (!reply || reply->format != Card32Format || reply->bytes_after > 0) {
        return false;
    }
    const auto* begin = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    std::vector<uint32_t> pairs(begin,
                                begin + xcb_get_property_value_length(reply.get()) / sizeof *begin);
    pairs.resize(pairs.size() / 2 * 2);
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        // (MULTIPLE inside MULTIPLE is refused as well.)
        if (!Store(requestor, pairs[i + 1], pairs[i])) {
            pairs[i] = XCB_NONE;
        }
    }
    xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, requestor, property, reply->type,
                        Card32Format, uint32_t(pairs.size()), pairs.data());
    return true;
}

} // namespace

THoldEnd HoldClipboard(const THoldRequest& request) {
    int screen = 0;
    const TConnection connection(xcb_connect(request.Display, &screen));
    if (xcb_connection_has_error(connection.get())) {
        return THoldEnd::NoDisplay;
    }
    // The root window of the display's screen (":0.1" names screen 1).
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (; screens.rem > 0 && screen > 0; --screen) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return THoldEnd::NoDisplay;
    }
    return THolder(connection.get(), screens.data->root, request).Run();
}
