#pragma once
// The clipboard holder: an X client (plain xcb) that owns the CLIPBOARD
// selection with one text and answers every program that pastes it, as the
// program's window did (clipboard/SelectionReply.h), until
// - another client takes the clipboard (a copy anywhere, a new Numerka's
//   result, the next holder): it is told so by SelectionClear;
// - its connection to the display closes (the session ends, the server dies);
// - HolderLifetime has passed.
// It takes the clipboard only from the window that owns it on the program's
// behalf, or when no one owns it (the program ended before the holder was
// ready): checked and taken under a server grab, so it never puts its text
// over a newer copy made meanwhile. It sends no text in pieces (no INCR): a
// text longer than one request of the server carries is not taken.
//
// It knows nothing of the program's settings or single instance, and runs
// in a process of its own (clipboard/HolderProcess.h).

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// How long a holder serves its text at most.
inline constexpr std::chrono::hours HolderLifetime{24};

struct THoldRequest {
    const char* Display = nullptr; // the display to connect to; nullptr: $DISPLAY
    std::string Text;              // UTF-8
    uint32_t From = 0; // the window that owns CLIPBOARD for the program (or no one must)
    std::chrono::milliseconds Lifetime = HolderLifetime;
    // Called once, as soon as the holder owns the clipboard.
    std::function<void()> Holding;
};

enum class THoldEnd {
    Replaced,      // another client took the clipboard
    DisplayClosed, // the connection to the display closed
    TimeUp,        // the lifetime ran out
    NotTaken,      // another client owned the clipboard, or the text was too long
    NoDisplay,     // the display could not be reached
};

// Holds the clipboard as the request says; returns why it stopped.
THoldEnd HoldClipboard(const THoldRequest& request);
