#pragma once
// Small helpers over xcb shared by the clipboard's files.

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// What xcb hands out is freed with free().
struct TXcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using TXcbReply = std::unique_ptr<T, TXcbFree>;

// The atom of name, made if need be; XCB_NONE when the server did not answer.
inline xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    const TXcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_NONE);
}
