#pragma once
// Small helpers over xcb shared by the clipboard's files, and the numbers of
// the X protocol that xcb leaves unnamed.

#include "clipboard/PropertyFormat.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// What xcb hands out is freed with free().
struct TXcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using TXcbReply = std::unique_ptr<T, TXcbFree>;

// An event's response type carries this bit when a client sent the event
// (SendEvent), not the server.
inline constexpr uint8_t SentEventBit = 0x80;

// The event's type, whoever sent it.
inline uint8_t EventType(const xcb_generic_event_t& event) {
    return event.response_type & uint8_t(~SentEventBit);
}
// A client sent the event (SendEvent): its word is not the server's.
inline bool SentByClient(const xcb_generic_event_t& event) {
    return (event.response_type & SentEventBit) != 0;
}

// The atom of name; with onlyIfExists nothing is made: XCB_NONE when the
// server has no such atom. XCB_NONE also when the server did not answer.
inline xcb_atom_t AtomOf(xcb_connection_t* connection, const char* name, bool onlyIfExists) {
    const TXcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, onlyIfExists ? 1 : 0, uint16_t(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_NONE);
}

// The atom of name, made if need be: for an atom the program sets (a
// selection it owns, its own property or type, a target it lists).
inline xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    return AtomOf(connection, name, false);
}

// The atom of name when the server has it, for a look only: it leaves the
// server's atoms as they were. XCB_NONE when there is none, and then no
// client can have used that name: no selection of it has an owner, no
// property of it is set, nothing is of that type.
inline xcb_atom_t ExistingAtom(xcb_connection_t* connection, const char* name) {
    return AtomOf(connection, name, true);
}
