#pragma once
// The clipboard holder as a process of its own, so that it outlives the
// program. The closing program starts its own executable again
// (/proc/self/exe, so a copy of numerka alone keeps the feature) with a
// private argument:
//
//   numerka --numerka-clipboard-holder WINDOW LENGTH
//
// WINDOW is the program's window that owns the clipboard (the holder takes
// it from that window, or when no one owns it, never from another client),
// LENGTH the text's size in bytes. The text comes
// on standard input, a socket; the holder answers one byte on it once it
// owns the clipboard, and closes it. main() hands such a call to
// RunHolderProcess first thing, before the single instance, the settings or
// Qt: the holder is no instance of the program and knows none of that.
//
// The holder starts in a session of its own (a terminal's Ctrl+C or hang-up
// does not reach it), with the default action for every signal, in "/",
// with /dev/null as its output and no other descriptor of the program. No
// one waits for it: the program ends at once, and the holder, its child no
// longer, is reaped by whoever adopts it when it ends.

#include "posix/Descriptor.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

inline constexpr const char* HolderArgument = "--numerka-clipboard-holder";
// The longest text handed to a holder: 16 MiB, the most a server with
// BIG-REQUESTS takes in one request, and far more than the longest
// expression a person types or pastes.
inline constexpr std::size_t MaxHeldTextBytes = std::size_t(16) << 20;

struct THolderCall {
    uint32_t From = 0;      // the window to take the clipboard from
    std::size_t Length = 0; // the text's bytes on standard input
};

// True when argv asks for a holder (its first argument is HolderArgument):
// main() then runs RunHolderProcess and nothing else.
bool IsHolderCall(int argc, const char* const argv[]);

// The numbers of a holder's call: exactly two decimal numbers after the
// argument, a window other than 0 and a length up to MaxHeldTextBytes.
// Nothing for any other call.
//   {"numerka", "--numerka-clipboard-holder", "4194307", "2"} -> From 4194307, Length 2
std::optional<THolderCall> ReadHolderCall(int argc, const char* const argv[]);

// The holder's process: reads the text and holds the clipboard until it is
// taken, the display closes or the holder's lifetime ends. Returns the exit
// status: 0 when it held the text, 1 when it could not take the clipboard,
// 2 when the call was malformed or the text did not come whole.
int RunHolderProcess(int argc, const char* const argv[]);

// The closing program's side: one holder started.
class THolderStart {
public:
    // Starts executable (argv[0] name) as the holder of text, to take the
    // clipboard from window from. Nothing when it cannot be started.
    static std::unique_ptr<THolderStart> Start(const char* executable, const char* name,
                                               std::string text, uint32_t from);
    THolderStart(const THolderStart&) = delete;
    THolderStart& operator=(const THolderStart&) = delete;

    // Sends the text and waits, at most limit, for the holder to own the
    // clipboard: true once it does; false when it gave up or did not answer
    // in time.
    bool WaitHolding(std::chrono::milliseconds limit);
    pid_t Pid() const { return FPid; }

private:
    THolderStart(pid_t pid, TDescriptor socket, std::string text);

    pid_t FPid;
    TDescriptor FSocket; // the program's end of the holder's standard input
    std::string FText;
};
