#pragma once
// A real X server for the clipboard's tests: Xvfb on a display number it
// chooses itself (-displayfd), so that tests running at once never meet; and
// a small X client of the test's own that owns selections and asks for them
// as a pasting program does. Every wait is bounded.

#include "clipboard/XcbSupport.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Xvfb, from Start() until Kill() or the end of the object.
class TXServer {
public:
    TXServer() = default;
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;
    ~TXServer() { Kill(); }

    // False when Xvfb is not installed or did not name its display in 10 s.
    // The server ends with the test, also when the test crashes.
    bool Start() {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) {
            return false;
        }
        // -noreset: a server shared by a suite stays up as one test's last
        // client leaves (a reset then refuses the next test's connections).
        const TProgram xvfb({"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0",
                             "320x240x24", "-nolisten", "tcp", "-noreset"});
        TChildOptions options;
        options.Hand = {{pipe[1], pipe[1]}}; // where Xvfb writes its display's number
        options.Quiet = true;
        options.DeathSignal = SIGTERM;
        FServer = std::make_unique<TChild>([&] { return xvfb.Exec(); }, options);
        ::close(pipe[1]);
        std::string number;
        pollfd ready{pipe[0], POLLIN, 0};
        char c;
        while (FServer->Started() && ::poll(&ready, 1, 10000) > 0 && ::read(pipe[0], &c, 1) == 1 &&
               c != '\n') {
            number += c;
        }
        ::close(pipe[0]);
        if (number.empty()) {
            Kill();
            return false;
        }
        FDisplay = ":" + number;
        return true;
    }

    const std::string& Display() const { return FDisplay; }

    // Ends the server as a session's end does (it removes its lock and
    // socket then), or kills it when it has not ended in 10 s.
    void Kill() {
        if (FServer) {
            FServer->Signal(SIGTERM);
            FServer->WaitFor(std::chrono::seconds(10));
            FServer.reset();
        }
    }

private:
    std::unique_ptr<TChild> FServer;
    std::string FDisplay;
};

// What a pasting program received for one request.
struct TConverted {
    bool Refused = true;            // the owner answered with property None
    xcb_atom_t Property = XCB_NONE; // the property the answer names
    std::string Type;               // the stored property's type, by name
    int Format = 0;
    std::string Bytes;            // format 8
    std::vector<uint32_t> Values; // format 32
};

// A client with a window of its own.
class TSelectionClient {
public:
    explicit TSelectionClient(const std::string& display)
        : FConnection(xcb_connect(display.c_str(), nullptr)) {
        if (Broken()) {
            return;
        }
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        FWindow = xcb_generate_id(FConnection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, FWindow, FRoot, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        xcb_flush(FConnection);
    }
    ~TSelectionClient() { xcb_disconnect(FConnection); }
    TSelectionClient(const TSelectionClient&) = delete;
    TSelectionClient& operator=(const TSelectionClient&) = delete;

    bool Broken() const { return xcb_connection_has_error(FConnection) != 0; }
    xcb_connection_t* Connection() const { return FConnection; }
    xcb_window_t Window() const { return FWindow; }
    xcb_window_t Root() const { return FRoot; }

    xcb_atom_t Atom(const std::string& name) const { return InternAtom(FConnection, name.c_str()); }
    std::string AtomName(xcb_atom_t atom) const {
        if (atom == XCB_NONE) {
            return "None";
        }
        const TXcbReply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(FConnection, xcb_get_atom_name(FConnection, atom), nullptr));
        return reply ? std::string(xcb_get_atom_name_name(reply.get()),
                                   xcb_get_atom_name_name_length(reply.get()))
                     : std::string();
    }

    // How many atoms the server has: they are numbered from 1 without gaps,
    // and none is ever removed while the server runs.
    uint32_t AtomCount() const {
        constexpr uint32_t Batch = 64; // asked for together (one round trip)
        uint32_t count = 0;
        for (;;) {
            std::vector<xcb_get_atom_name_cookie_t> cookies;
            for (uint32_t atom = count + 1; atom <= count + Batch; ++atom) {
                cookies.push_back(xcb_get_atom_name(FConnection, atom));
            }
            bool past = false;
            for (const xcb_get_atom_name_cookie_t cookie : cookies) {
                xcb_generic_error_t* error = nullptr;
                const TXcbReply<xcb_get_atom_name_reply_t> reply(
                    xcb_get_atom_name_reply(FConnection, cookie, &error));
                std::free(error);
                past = past || !reply; // (the batch's replies are all taken)
                count += past ? 0 : 1;
            }
            if (past || Broken()) {
                return count;
            }
        }
    }

    // The server's time now (a property change on the client's window).
    xcb_timestamp_t ServerTime() {
        const xcb_atom_t atom = Atom("_NUMERKA_TEST_TIME");
        xcb_change_property(FConnection, XCB_PROP_MODE_APPEND, FWindow, atom, XCB_ATOM_INTEGER, 32,
                            0, nullptr);
        xcb_flush(FConnection);
        while (const std::optional<TEvent> event = WaitEvent(XCB_PROPERTY_NOTIFY)) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event->get());
            if (notify->atom == atom) {
                return notify->time;
            }
        }
        return XCB_CURRENT_TIME;
    }

    // Returns once the server has carried out every request sent so far.
    void Sync() const {
        std::free(
            xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    }

    // Takes selection; done once the server has carried it out (a request on
    // another connection could otherwise come first).
    void Own(const std::string& selection) {
        xcb_set_selection_owner(FConnection, FWindow, Atom(selection), ServerTime());
        Owner(selection);
    }
    // Gives selection up: no one owns it then.
    void Disown(const std::string& selection) {
        xcb_set_selection_owner(FConnection, XCB_NONE, Atom(selection), ServerTime());
        Owner(selection);
    }
    xcb_window_t Owner(const std::string& selection) const {
        const TXcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
            FConnection, xcb_get_selection_owner(FConnection, Atom(selection)), nullptr));
        return reply ? reply->owner : xcb_window_t(XCB_NONE);
    }

    // Asks the CLIPBOARD's owner for target into property ("" names none, as
    // requestors of the old kind do) and reads the answer.
    TConverted Convert(const std::string& target, const std::string& property = "_NUMERKA_PASTE",
                       xcb_timestamp_t time = XCB_CURRENT_TIME) {
        xcb_convert_selection(FConnection, FWindow, Atom("CLIPBOARD"), Atom(target),
                              property.empty() ? xcb_atom_t(XCB_NONE) : Atom(property), time);
        xcb_flush(FConnection);
        return ReadAnswer();
    }

    // The answer to a request made: a SelectionNotify within 5 s.
    TConverted ReadAnswer() {
        TConverted converted;
        const std::optional<TEvent> event = WaitEvent(XCB_SELECTION_NOTIFY);
        if (!event) {
            return converted;
        }
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event->get());
        converted.Property = notify->property;
        converted.Refused = notify->property == XCB_NONE;
        if (!converted.Refused) {
            ReadProperty(notify->property, converted);
        }
        return converted;
    }

    // A property of the client's window, read whole.
    void ReadProperty(xcb_atom_t property, TConverted& into) const {
        const TXcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(FConnection,
                                   xcb_get_property(FConnection, 0, FWindow, property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, (64u << 20) / 4),
                                   nullptr));
        if (!reply) {
            return;
        }
        into.Type = reply->type == XCB_NONE ? std::string() : AtomName(reply->type);
        into.Format = reply->format;
        const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
        const int length = xcb_get_property_value_length(reply.get());
        if (reply->format == 8) {
            into.Bytes.assign(value, std::size_t(length));
        } else if (reply->format == 32) {
            const auto* values = reinterpret_cast<const uint32_t*>(value);
            into.Values.assign(values, values + length / 4);
        }
    }

    // Waits up to 5 s for an event of type; other events are dropped.
    using TEvent = TXcbReply<xcb_generic_event_t>;
    std::optional<TEvent>
    WaitEvent(uint8_t type, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            while (TEvent event{xcb_poll_for_event(FConnection)}) {
                if (EventType(*event) == type) {
                    return event;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || Broken()) {
                return std::nullopt;
            }
            pollfd connection{xcb_get_file_descriptor(FConnection), POLLIN, 0};
            ::poll(&connection, 1, int(left.count()) + 1);
        }
    }

private:
    xcb_connection_t* FConnection;
    xcb_window_t FRoot = XCB_NONE;
    xcb_window_t FWindow = XCB_NONE;
};

// A test on one Xvfb for the whole suite, with two clients: the program,
// whose window owns the clipboard as at its close, and a program that pastes.
// (A test that changes the display for good starts a server of its own.)
class ClipboardOnXServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Server = std::make_unique<TXServer>();
        if (!Server->Start()) {
            Server.reset();
        }
    }
    static void TearDownTestSuite() { Server.reset(); }

    void SetUp() override {
        if (!Server) {
            GTEST_SKIP() << "no Xvfb (scripts/deps.sh test installs it)";
        }
        Program = std::make_unique<TSelectionClient>(Server->Display());
        Paster = std::make_unique<TSelectionClient>(Server->Display());
        ASSERT_FALSE(Program->Broken());
        ASSERT_FALSE(Paster->Broken());
        Program->Own("CLIPBOARD");
        ASSERT_EQ(Paster->Owner("CLIPBOARD"), Program->Window());
    }

    static inline std::unique_ptr<TXServer> Server;
    std::unique_ptr<TSelectionClient> Program;
    std::unique_ptr<TSelectionClient> Paster;
};
